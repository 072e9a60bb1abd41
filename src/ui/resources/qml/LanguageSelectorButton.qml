// The language selection screen's drop-down face, drawn as the firmware update screen's.
FirmwareLanguageSelectorButton {}
