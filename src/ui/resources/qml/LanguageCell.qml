// One option of the language selection screen's drop-down, drawn as the firmware update
// screen's.
FirmwareLanguageCell {}
