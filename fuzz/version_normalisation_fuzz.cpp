// Version normalisation takes any text, from a headset or a manifest: it never fails, and its
// result is trimmed, lower case and without "/". (It is not always a fixed point: the hand
// rules keep "2rc4", which the version pattern would read as 2.4.)
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "services/firmware_version_utils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString normalised = FirmwareVersionUtils::normalizedVersion(text);
    if (normalised != normalised.trimmed() || normalised != normalised.toLower() ||
        normalised.contains(u'/')) {
        std::abort();
    }
    return 0;
}
