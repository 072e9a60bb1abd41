#include "connected_headsets.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>
#include <cstring>

#include "device_registry.h"
#include "hid_transport.h"

namespace {

constexpr size_t kMaxListed = 16;
constexpr char kHidrawPrefix[] = "hidraw";
constexpr char kDevFolder[] = "/dev/";

QString nodeOf(const std::string& identity) {
    if (identity.starts_with(kHidrawPrefix)) return QString::fromStdString(kDevFolder + identity);
    return QString::fromStdString(identity);
}

ConnectedHeadset describe(const hid_device_properties& props) {
    const auto product = static_cast<uint16_t>(props.product_id);
    const product_entry* entry = device_registry_lookup(product);
    const std::string identity(props.identity, strnlen(props.identity, HID_IDENTITY_SIZE));
    return {
        product,
        entry ? QString::fromUtf8(entry->model_name) : QStringLiteral("(not a supported model)"),
        nodeOf(identity), identity};
}

}  // namespace

std::vector<ConnectedHeadset> connectedHeadsets() {
    hid_device_properties found[kMaxListed];
    const size_t count = std::min(hid_list_devices(0, found, kMaxListed), kMaxListed);
    std::vector<ConnectedHeadset> headsets;
    for (size_t i = 0; i < count; ++i)
        headsets.push_back(describe(found[i]));
    return headsets;
}

QString headsetLines(const std::vector<ConnectedHeadset>& headsets) {
    QString text;
    for (const ConnectedHeadset& headset : headsets) {
        text += QString::asprintf("0x%04X  ", headset.productId) + headset.modelName +
                QStringLiteral("  ") + headset.node + QLatin1Char('\n');
    }
    return text;
}

QByteArray headsetsJson(const std::vector<ConnectedHeadset>& headsets) {
    QJsonArray list;
    for (const ConnectedHeadset& headset : headsets) {
        list.append(QJsonObject{{"productId", QString::asprintf("0x%04X", headset.productId)},
                                {"modelName", headset.modelName},
                                {"node", headset.node}});
    }
    return QJsonDocument(QJsonObject{{"devices", list}}).toJson(QJsonDocument::Indented);
}

std::optional<QString> chooseHeadset(const std::optional<QString>& device) {
    const std::vector<ConnectedHeadset> headsets = connectedHeadsets();
    if (!device) {
        if (headsets.size() <= 1) return std::nullopt;
        return QStringLiteral("Several headsets are connected; choose one with --device NODE:\n") +
               headsetLines(headsets);
    }
    for (const ConnectedHeadset& headset : headsets) {
        if (*device == headset.node || *device == QString::fromStdString(headset.identity)) {
            hid_select_device(headset.identity.c_str());
            return std::nullopt;
        }
    }
    if (headsets.empty())
        return QStringLiteral("No headset at %1: none is connected.\n").arg(*device);
    return QStringLiteral("No headset at %1; connected:\n").arg(*device) + headsetLines(headsets);
}

QString selectedHeadsetNode(uint16_t productId) {
    hid_device_properties props;
    if (!hid_find_device(productId, &props)) return {};
    return describe(props).node;
}
