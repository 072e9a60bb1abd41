/*
 * Lists HID devices as ConnectedHeadset records, formats them as lines or JSON, and picks the one
 * headset later device work should use. chooseHeadset narrows the list by --device, refuses when
 * the pick is missing, ambiguous or busy, and hands the pick's identity to hid_select_device. The
 * twin check matters because device work follows a headset by identity across restarts, so two
 * connected headsets with one identity would be confused.
 */
#include "app/connected_headsets.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>
#include <cstring>

#include "device/device_registry.h"
#include "device/hid_transport.h"
#include "services/firmware_update_workflow_error.h"

namespace {

// At most 16 headsets are listed; any beyond that are left out.
constexpr size_t kMaxListed = 16;
constexpr char kHidrawPrefix[] = "hidraw";
constexpr char kDevFolder[] = "/dev/";

// Example: "hidraw3" becomes "/dev/hidraw3"; a name such as "sim:1" is kept as it is.
QString nodeOf(const std::string& nodeName) {
    if (nodeName.starts_with(kHidrawPrefix)) return QString::fromStdString(kDevFolder + nodeName);
    return QString::fromStdString(nodeName);
}

// strnlen stops at HID_LABEL_SIZE, so a field that fills its buffer without a terminating zero is
// not read past its end.
QString label(const char* field) {
    return QString::fromUtf8(field, static_cast<qsizetype>(strnlen(field, HID_LABEL_SIZE)));
}

// A product missing from the registry still gets a record, with a placeholder model name; the
// identity string is built by the HID layer into a fixed-size buffer.
ConnectedHeadset describe(const hid_device_properties& props) {
    const auto product = static_cast<uint16_t>(props.product_id);
    const product_entry* entry = device_registry_lookup(product);
    const std::string nodeName(props.identity, strnlen(props.identity, HID_IDENTITY_SIZE));
    char identity[HID_HEADSET_IDENTITY_SIZE];
    hid_headset_identity(&props, identity, sizeof identity);
    return {
        product,
        entry ? QString::fromUtf8(entry->model_name) : QStringLiteral("(not a supported model)"),
        nodeOf(nodeName),
        nodeName,
        label(props.uniq),
        label(props.phys),
        identity};
}

// --device may give the node with or without "/dev/", the serial, the port path or the identity.
// The empty checks keep --device "" from matching every headset that has no serial or no port.
bool answersTo(const ConnectedHeadset& headset, const QString& device) {
    return device == headset.node || device == QString::fromStdString(headset.nodeName) ||
           (!headset.serial.isEmpty() && device == headset.serial) ||
           (!headset.port.isEmpty() && device == headset.port) ||
           device == QString::fromStdString(headset.identity);
}

// The headsets that a job following `chosen` by its identity could not tell from it.
std::vector<ConnectedHeadset> twins(const ConnectedHeadset& chosen,
                                    const std::vector<ConnectedHeadset>& headsets) {
    std::vector<ConnectedHeadset> found;
    for (const ConnectedHeadset& headset : headsets) {
        // The chosen headset always matches itself, so a result of more than one entry means
        // another headset shares its identity.
        const bool sameIdentity = headset.identity == chosen.identity;
        // A headset known by its product alone is told apart only from other products.
        const bool sameProduct =
            chosen.identity.starts_with("product:") && headset.productId == chosen.productId;
        if (sameIdentity || sameProduct) found.push_back(headset);
    }
    return found;
}

// Names the cause of the clash: with no port path, the headsets have neither a serial nor a port;
// otherwise they share the chosen one's port.
QString indistinctText(const ConnectedHeadset& chosen, const std::vector<ConnectedHeadset>& all) {
    const QString why = chosen.port.isEmpty()
                            ? QStringLiteral("no serial number and no port path tell them apart")
                            : QStringLiteral("neither has a serial number and both are on port %1")
                                  .arg(chosen.port);
    return QStringLiteral(
               "These headsets cannot be told apart (%1), so an update could not be kept to "
               "one of them; leave one connected:\n")
               .arg(why) +
           headsetLines(all);
}

}  // namespace

std::vector<ConnectedHeadset> connectedHeadsets() {
    hid_device_properties found[kMaxListed];
    // std::min keeps the loop inside the array even if the count returned is larger than
    // kMaxListed.
    const size_t count = std::min(hid_list_devices(0, found, kMaxListed), kMaxListed);
    std::vector<ConnectedHeadset> headsets;
    for (size_t i = 0; i < count; ++i)
        headsets.push_back(describe(found[i]));
    return headsets;
}

QString identityText(const ConnectedHeadset& headset) {
    if (!headset.serial.isEmpty()) return QStringLiteral("serial ") + headset.serial;
    if (!headset.port.isEmpty()) return QStringLiteral("port ") + headset.port;
    return QStringLiteral("no serial or port");
}

QString headsetLines(const std::vector<ConnectedHeadset>& headsets) {
    QString text;
    for (const ConnectedHeadset& headset : headsets) {
        // Example: "0x3350  VX-E  /dev/hidraw3  serial VH0001", the product ID as four upper-case
        // hex digits.
        text += QString::asprintf("0x%04X  ", headset.productId) + headset.modelName +
                QStringLiteral("  ") + headset.node + QStringLiteral("  ") + identityText(headset) +
                QLatin1Char('\n');
    }
    return text;
}

QByteArray headsetsJson(const std::vector<ConnectedHeadset>& headsets, const QString& error) {
    QJsonArray list;
    for (const ConnectedHeadset& headset : headsets) {
        list.append(QJsonObject{{"productId", QString::asprintf("0x%04X", headset.productId)},
                                {"modelName", headset.modelName},
                                {"node", headset.node},
                                {"serial", headset.serial},
                                {"port", headset.port}});
    }
    QJsonObject object{{"devices", list}};
    // "error" is added only when non-empty, so a normal listing holds "devices" alone.
    if (!error.isEmpty()) object.insert(QStringLiteral("error"), error);
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// Without --device, nothing connected gives no refusal and no choice, several give
// Reason::several, and exactly one becomes the candidate. With --device, every headset answering
// to it becomes a candidate. A candidate must be unique and have no twin before it is selected.
std::optional<HeadsetRefusal> chooseHeadset(const std::optional<QString>& device) {
    using Reason = HeadsetRefusal::Reason;
    const std::vector<ConnectedHeadset> headsets = connectedHeadsets();
    std::vector<ConnectedHeadset> named;
    if (!device) {
        if (headsets.empty()) return std::nullopt;
        if (headsets.size() > 1) {
            return HeadsetRefusal{
                Reason::several,
                QStringLiteral("Several headsets are connected; choose one with --device NODE, "
                               "SERIAL or PORT:\n") +
                    headsetLines(headsets),
                headsets};
        }
        named = headsets;
    } else {
        std::copy_if(headsets.begin(), headsets.end(), std::back_inserter(named),
                     [&](const ConnectedHeadset& h) { return answersTo(h, *device); });
    }
    // `named` can be empty here only when --device was given, because the path without --device
    // returned on an empty list, so *device is always set.
    if (named.empty()) {
        const QString text =
            headsets.empty() ? QStringLiteral("No headset at %1: none is connected.\n").arg(*device)
                             : QStringLiteral("No headset at %1; connected:\n").arg(*device) +
                                   headsetLines(headsets);
        return HeadsetRefusal{Reason::notFound, text, headsets};
    }
    const std::vector<ConnectedHeadset> same = twins(named.front(), headsets);
    // named.size() > 1 means --device matched several headsets (for example a shared port);
    // same.size() > 1 means another headset shares the candidate's identity. The list shown is the
    // twins when there are any.
    if (named.size() > 1 || same.size() > 1) {
        return HeadsetRefusal{Reason::indistinct,
                              indistinctText(named.front(), same.size() > 1 ? same : named),
                              headsets};
    }
    // Selection can still fail after enumeration: another process holds the headset, the HID layer
    // finds its identity ambiguous, or the headset has gone.
    switch (hid_select_device(named.front().identity.c_str())) {
        case HID_SELECTED:
            return std::nullopt;
        case HID_SELECT_BUSY:
            return HeadsetRefusal{
                Reason::anotherUpdater,
                QStringLiteral("Error: ") +
                    FirmwareUpdateWorkflowError::operationInProgress(true).description() +
                    QLatin1Char('\n'),
                headsets};
        case HID_SELECT_AMBIGUOUS:
            return HeadsetRefusal{Reason::indistinct, indistinctText(named.front(), headsets),
                                  headsets};
        // The headset disappeared between listing and selection; the message names it by --device
        // or, without one, by its node.
        case HID_SELECT_NONE:
            break;
    }
    return HeadsetRefusal{Reason::notFound,
                          QStringLiteral("No headset at %1: it left the bus.\n")
                              .arg(device.value_or(named.front().node)),
                          headsets};
}

// Returns an empty string when the HID layer finds no device of this product.
QString selectedHeadsetNode(uint16_t productId) {
    hid_device_properties props;
    if (!hid_find_device(productId, &props)) return {};
    return describe(props).node;
}
