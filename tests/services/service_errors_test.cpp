/*
 * Checks the service error types as callers above the services see them. Each row of kErrorCases
 * throws one factory-made error, which is caught as the common UpdaterError base and must carry
 * its description, the same text as UTF-8 from what(), its type name and its case name. Further
 * tests check that errors compare equal field by field, that the active case can be tested and
 * read as a std::variant alternative, and that deviceStatusText gives the device link's own text
 * for each status code.
 */
#include <gtest/gtest.h>

#include <QString>
#include <functional>
#include <ostream>
#include <string>

#include "device/device_status.h"
#include "services/device_status_text.h"
#include "services/firmware_update_workflow_error.h"
#include "services/updater_error.h"
#include "services/updater_recognition_error.h"
#include "tests/support/qt_printers.h"

namespace {

using WorkflowError = FirmwareUpdateWorkflowError;
using RecognitionError = UpdaterRecognitionError;

// The table holds a closure that throws rather than the error itself, so rows of both error types
// share one element type and each error is met only through its base.
struct ErrorCase {
    std::function<void()> raise;
    const char* typeName;
    const char* caseName;
    QString description;
};

// The error is captured by value, so every call throws a fresh copy of the same error.
template <typename E>
std::function<void()> raising(E error) {
    return [error] { throw error; };
}

// Rows pin the exact text on edge inputs too: a negative server code printed as is, product ids as
// four upper-case hex digits with leading zeros (0x00AB), an empty current version or device
// message leaving the text ending after its separator, the flag on operationInProgress choosing
// the other-updater text, and deviceNotFound adding a permission hint when given a path and a
// different hint when also given a rule path.
const ErrorCase kErrorCases[] = {
    {raising(WorkflowError::serverStatusCode(503)), "FirmwareUpdateWorkflowError",
     "serverStatusCode", "Server error: 503"},
    {raising(WorkflowError::serverStatusCode(-1)), "FirmwareUpdateWorkflowError",
     "serverStatusCode", "Server error: -1"},
    {raising(WorkflowError::firmwareNotFound("VX-E")), "FirmwareUpdateWorkflowError",
     "firmwareNotFound", "Firmware not found for VX-E"},
    {raising(WorkflowError::imageVerificationFailed("bad checksum")), "FirmwareUpdateWorkflowError",
     "imageVerificationFailed", "Firmware image verification failed: bad checksum"},
    {raising(WorkflowError::productMismatch(0x3350, 0x5410)), "FirmwareUpdateWorkflowError",
     "productMismatch", "Firmware product mismatch. Device: 0x3350, Image: 0x5410"},
    {raising(WorkflowError::productMismatch(0x00AB, 0xFFFF)), "FirmwareUpdateWorkflowError",
     "productMismatch", "Firmware product mismatch. Device: 0x00AB, Image: 0xFFFF"},
    {raising(WorkflowError::versionVerificationFailed("1.2.4", "1.2")),
     "FirmwareUpdateWorkflowError", "versionVerificationFailed",
     "Firmware version verification failed. Expected 1.2.4, current 1.2"},
    {raising(WorkflowError::versionVerificationFailed("1.2.4", "")), "FirmwareUpdateWorkflowError",
     "versionVerificationFailed", "Firmware version verification failed. Expected 1.2.4, current "},
    {raising(WorkflowError::deviceOperationFailed(-17, "Timeout")), "FirmwareUpdateWorkflowError",
     "deviceOperationFailed", "Device update failed (-17): Timeout"},
    {raising(WorkflowError::deviceOperationFailed(-17, "")), "FirmwareUpdateWorkflowError",
     "deviceOperationFailed", "Device update failed (-17): "},
    {raising(WorkflowError::invalidServerResponse()), "FirmwareUpdateWorkflowError",
     "invalidServerResponse", "Invalid server response"},
    {raising(WorkflowError::emptyFirmwareFileName()), "FirmwareUpdateWorkflowError",
     "emptyFirmwareFileName", "Firmware file name is empty"},
    {raising(WorkflowError::downloadedFileMissing()), "FirmwareUpdateWorkflowError",
     "downloadedFileMissing", "Downloaded firmware file is missing"},
    {raising(WorkflowError::emptyFirmwareData()), "FirmwareUpdateWorkflowError",
     "emptyFirmwareData", "Downloaded firmware data is empty"},
    {raising(WorkflowError::operationInProgress()), "FirmwareUpdateWorkflowError",
     "operationInProgress", "The previous operation is still finishing. Please try again."},
    {raising(WorkflowError::operationInProgress(true)), "FirmwareUpdateWorkflowError",
     "operationInProgress",
     "Another updater is using the headset. Please try again when it has finished."},
    {raising(WorkflowError::firmwareSelectionChanged()), "FirmwareUpdateWorkflowError",
     "firmwareSelectionChanged",
     "Downloaded firmware does not match the selected device or firmware"},
    {raising(WorkflowError::noDetectedDevice()), "FirmwareUpdateWorkflowError", "noDetectedDevice",
     "Device not found"},
    {raising(RecognitionError::unsupportedDevice(0x1A2B)), "UpdaterRecognitionError",
     "unsupportedDevice", "Unsupported device: 0x1A2B"},
    {raising(RecognitionError::unsupportedDevice(0x0007)), "UpdaterRecognitionError",
     "unsupportedDevice", "Unsupported device: 0x0007"},
    {raising(RecognitionError::deviceNotFound()), "UpdaterRecognitionError", "deviceNotFound",
     "Device not found"},
    {raising(RecognitionError::deviceNotFound(QStringLiteral("/dev/hidraw3"))),
     "UpdaterRecognitionError", "deviceNotFound",
     "The headset was found on /dev/hidraw3 but cannot be opened: permission denied. Install "
     "packaging/udev/70-halvik-headsets.rules in /etc/udev/rules.d/, then unplug the headset "
     "and plug it in again."},
    // The rule is in place already: the headset came first, or the user is not at the seat.
    {raising(RecognitionError::deviceNotFound(
         QStringLiteral("/dev/hidraw3"),
         QStringLiteral("/usr/lib/udev/rules.d/70-halvik-headsets.rules"))),
     "UpdaterRecognitionError", "deviceNotFound",
     "The headset was found on /dev/hidraw3 but cannot be opened: permission denied. The udev "
     "rule /usr/lib/udev/rules.d/70-halvik-headsets.rules lets the user logged in at this "
     "computer open it: unplug the headset and plug it in again."},
    {raising(RecognitionError::versionFailed()), "UpdaterRecognitionError", "versionFailed",
     "Failed to read firmware version"},
    {raising(RecognitionError::cancelled()), "UpdaterRecognitionError", "cancelled",
     "Recognition cancelled"},
};

// Callers above the services catch the common base; the text, the names and what() must
// survive that.
TEST(ServiceErrorsTest, EveryCaseCarriesItsTextAndNames) {
    for (const auto& c : kErrorCases) {
        // Names the type and case in every failure from this row.
        SCOPED_TRACE(std::string(c.typeName) + "::" + c.caseName);
        try {
            // If raise() returns, the row fails here; an exception not derived from UpdaterError
            // escapes the loop and gtest fails the whole test.
            c.raise();
            ADD_FAILURE() << "nothing thrown";
        } catch (const UpdaterError& error) {
            EXPECT_EQ(error.description(), c.description);
            // what() must hold the description's UTF-8 bytes, compared here as std::string.
            EXPECT_EQ(std::string(error.what()), c.description.toStdString());
            EXPECT_STREQ(error.typeName(), c.typeName);
            EXPECT_STREQ(error.caseName(), c.caseName);
        }
    }
}

// With characters outside ASCII, what() must equal the description's toUtf8() bytes; the last
// check reads it through a std::exception reference, the way a generic handler would, against the
// same bytes written out.
TEST(ServiceErrorsTest, WhatIsTheUtf8Description) {
    const auto error = WorkflowError::firmwareNotFound(QStringLiteral("VX-\u00c4 \u8033\u673a"));
    EXPECT_EQ(error.description(), QStringLiteral("Firmware not found for VX-\u00c4 \u8033\u673a"));
    EXPECT_EQ(QByteArray(error.what()), error.description().toUtf8());
    const std::exception& base = error;
    EXPECT_STREQ(base.what(), "Firmware not found for VX-\xc3\x84 \xe8\x80\xb3\xe6\x9c\xba");
}

// Equality covers the case and every field: swapped or changed product ids differ, either argument
// of versionVerificationFailed or deviceOperationFailed changes the result, and two cases without
// fields still differ from each other.
TEST(ServiceErrorsTest, WorkflowErrorsAreEqualFieldByField) {
    using E = WorkflowError;
    EXPECT_EQ(E::serverStatusCode(503), E::serverStatusCode(503));
    EXPECT_NE(E::serverStatusCode(503), E::serverStatusCode(504));
    EXPECT_EQ(E::firmwareNotFound("VX-A"), E::firmwareNotFound("VX-A"));
    EXPECT_NE(E::firmwareNotFound("VX-A"), E::firmwareNotFound("VX-B"));
    EXPECT_NE(E::imageVerificationFailed("a"), E::imageVerificationFailed("b"));
    EXPECT_EQ(E::productMismatch(0x3350, 0x5410), E::productMismatch(0x3350, 0x5410));
    EXPECT_NE(E::productMismatch(0x3350, 0x5410), E::productMismatch(0x5410, 0x3350));
    EXPECT_NE(E::productMismatch(0x3350, 0x5410), E::productMismatch(0x3350, 0x5412));
    EXPECT_EQ(E::versionVerificationFailed("1.2", "1.1"),
              E::versionVerificationFailed("1.2", "1.1"));
    EXPECT_NE(E::versionVerificationFailed("1.2", "1.1"), E::versionVerificationFailed("1.2", ""));
    EXPECT_NE(E::versionVerificationFailed("1.2", "1.1"),
              E::versionVerificationFailed("1.3", "1.1"));
    EXPECT_EQ(E::deviceOperationFailed(-17, "x"), E::deviceOperationFailed(-17, "x"));
    EXPECT_NE(E::deviceOperationFailed(-17, "x"), E::deviceOperationFailed(-16, "x"));
    EXPECT_NE(E::deviceOperationFailed(-17, "x"), E::deviceOperationFailed(-17, "y"));
    EXPECT_EQ(E::noDetectedDevice(), E::noDetectedDevice());
    EXPECT_NE(E::invalidServerResponse(), E::emptyFirmwareData());
    EXPECT_NE(E::downloadedFileMissing(), E::emptyFirmwareFileName());

    const auto mismatch = E::productMismatch(0x3350, 0x5410);
    // is<T>() tests which case is active and value() gives the variant, read with std::get; ASSERT
    // stops the test before std::get could throw on a wrong case.
    ASSERT_TRUE(mismatch.is<E::ProductMismatch>());
    EXPECT_FALSE(mismatch.is<E::ServerStatusCode>());
    EXPECT_EQ(std::get<E::ProductMismatch>(mismatch.value()),
              (E::ProductMismatch{.expected = 0x3350, .actual = 0x5410}));
}

// The same rules for recognition errors; unsupportedDevice keeps the product id in its productId
// field.
TEST(ServiceErrorsTest, RecognitionErrorsAreEqualFieldByField) {
    using E = RecognitionError;
    EXPECT_EQ(E::unsupportedDevice(0x1A2B), E::unsupportedDevice(0x1A2B));
    EXPECT_NE(E::unsupportedDevice(0x1A2B), E::unsupportedDevice(0x1A2C));
    EXPECT_EQ(E::deviceNotFound(), E::deviceNotFound());
    EXPECT_NE(E::deviceNotFound(), E::versionFailed());
    EXPECT_NE(E::versionFailed(), E::cancelled());
    EXPECT_TRUE(E::unsupportedDevice(0x1A2B).is<E::UnsupportedDevice>());
    EXPECT_EQ(std::get<E::UnsupportedDevice>(E::unsupportedDevice(0x1A2B).value()).productId,
              0x1A2B);
}

// Without a translator the window's status texts are the device link's own, for every code it
// knows and for those it does not: the command-line tool and the window say the same.
TEST(ServiceErrorsTest, DeviceStatusTextsAreTheDeviceLinksOwn) {
    // Codes from 2 down to -30 cover values on both sides of zero, each compared with
    // device_error_text from the device link, so the window and the link word each code the same.
    for (int32_t status = 2; status >= -30; --status) {
        SCOPED_TRACE(status);
        EXPECT_EQ(deviceStatusText(status), QString::fromUtf8(device_error_text(status)));
    }
    // INT32_MIN, far below the loop's range, must give "Unknown error".
    EXPECT_EQ(deviceStatusText(INT32_MIN), "Unknown error");
}

}  // namespace
