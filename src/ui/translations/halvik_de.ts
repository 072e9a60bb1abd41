<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AlreadyFirmwareView</name>
    <message>
        <source>The %1 is already up to date.</source>
        <translation>Das %1 ist bereits auf dem neuesten Stand.</translation>
    </message>
    <message>
        <source>No update is required.</source>
        <translation>Es ist kein Update erforderlich.</translation>
    </message>
    <message>
        <source>Current Version</source>
        <translation>Aktuelle Version</translation>
    </message>
</context>
<context>
    <name>AppUpdateError</name>
    <message>
        <source>Software update server error: %1</source>
        <translation>Fehler des Software-Update-Servers: %1</translation>
    </message>
    <message>
        <source>Software update info not found for %1</source>
        <translation>Keine Software-Update-Informationen für %1 gefunden</translation>
    </message>
    <message>
        <source>Invalid software update server response</source>
        <translation>Ungültige Antwort des Software-Update-Servers</translation>
    </message>
    <message>
        <source>Software installer file name is empty</source>
        <translation>Der Dateiname des Software-Installationsprogramms ist leer</translation>
    </message>
    <message>
        <source>Downloaded software installer is missing</source>
        <translation>Das heruntergeladene Software-Installationsprogramm fehlt</translation>
    </message>
    <message>
        <source>Software installer file name is refused: %1</source>
        <translation>Der Dateiname des Software-Installationsprogramms wird abgelehnt: %1</translation>
    </message>
</context>
<context>
    <name>BottomActionButton</name>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Starten</translation>
    </message>
</context>
<context>
    <name>ContentView</name>
    <message>
        <source>Home</source>
        <translation>Startseite</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>FailConnectionView</name>
    <message>
        <source>Connection Failure. Ensure the Halvik Device is
powered off and properly connected to the PC.</source>
        <extracomment>Keep the line break: the screen sets the text before it and after it on lines of their own.</extracomment>
        <translation>Verbindungsfehler. Stellen Sie sicher, dass das Halvik-Gerät
ausgeschaltet und richtig mit dem PC verbunden ist.</translation>
    </message>
</context>
<context>
    <name>FinishView</name>
    <message>
        <source>Update Complete.</source>
        <translation>Update abgeschlossen.</translation>
    </message>
    <message>
        <source>Current Version</source>
        <translation>Aktuelle Version</translation>
    </message>
</context>
<context>
    <name>FirmwareLanguageListPanel</name>
    <message>
        <source>Languages</source>
        <translation>Sprachen</translation>
    </message>
</context>
<context>
    <name>FirmwareProgressView</name>
    <message>
        <source>Downloading Firmware</source>
        <translation>Firmware wird heruntergeladen</translation>
    </message>
    <message>
        <source>Updating Firmware</source>
        <translation>Firmware wird aktualisiert</translation>
    </message>
    <message>
        <source>Please wait...</source>
        <translation>Bitte warten...</translation>
    </message>
</context>
<context>
    <name>FirmwareUpdateFailedView</name>
    <message>
        <source>Update Failed</source>
        <translation>Update fehlgeschlagen</translation>
    </message>
    <message>
        <source>Firmware update failed.</source>
        <translation>Das Firmware-Update ist fehlgeschlagen.</translation>
    </message>
</context>
<context>
    <name>FirmwareUpdateView</name>
    <message>
        <source>The %1 is ready for an update.</source>
        <translation>Das %1 ist bereit für ein Update.</translation>
    </message>
    <message>
        <source>Current Version</source>
        <translation>Aktuelle Version</translation>
    </message>
    <message>
        <source>Installed version</source>
        <translation>Installierte Version</translation>
    </message>
    <message>
        <source>New Version</source>
        <translation>Neue Version</translation>
    </message>
    <message>
        <source>New version</source>
        <translation>Neue Version</translation>
    </message>
</context>
<context>
    <name>FirmwareUpdateWorkflowError</name>
    <message>
        <source>Server error: %1</source>
        <translation>Serverfehler: %1</translation>
    </message>
    <message>
        <source>Firmware not found for %1</source>
        <translation>Keine Firmware für %1 gefunden</translation>
    </message>
    <message>
        <source>Firmware image verification failed: %1</source>
        <translation>Prüfung des Firmware-Abbilds fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>Firmware product mismatch. Device: %1, Image: %2</source>
        <translation>Die Firmware passt nicht zum Produkt. Gerät: %1, Abbild: %2</translation>
    </message>
    <message>
        <source>Firmware version verification failed. Expected %1, current %2</source>
        <translation>Prüfung der Firmware-Version fehlgeschlagen. Erwartet %1, aktuell %2</translation>
    </message>
    <message>
        <source>Device update failed (%1): %2</source>
        <translation>Aktualisierung des Geräts fehlgeschlagen (%1): %2</translation>
    </message>
    <message>
        <source>Invalid server response</source>
        <translation>Ungültige Antwort des Servers</translation>
    </message>
    <message>
        <source>Firmware file name is empty</source>
        <translation>Der Dateiname der Firmware ist leer</translation>
    </message>
    <message>
        <source>Downloaded firmware file is missing</source>
        <translation>Die heruntergeladene Firmware-Datei fehlt</translation>
    </message>
    <message>
        <source>Downloaded firmware data is empty</source>
        <translation>Die heruntergeladenen Firmware-Daten sind leer</translation>
    </message>
    <message>
        <source>Another updater is using the headset. Please try again when it has finished.</source>
        <translation>Ein anderes Aktualisierungsprogramm verwendet das Headset. Bitte versuchen Sie es erneut, wenn es fertig ist.</translation>
    </message>
    <message>
        <source>The previous operation is still finishing. Please try again.</source>
        <translation>Der vorherige Vorgang wird noch abgeschlossen. Bitte versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Downloaded firmware does not match the selected device or firmware</source>
        <translation>Die heruntergeladene Firmware passt nicht zum gewählten Gerät oder zur gewählten Firmware</translation>
    </message>
    <message>
        <source>Device not found</source>
        <translation>Gerät nicht gefunden</translation>
    </message>
</context>
<context>
    <name>LanguageSelectionView</name>
    <message>
        <source>Select language for the %1.</source>
        <translation>Wählen Sie die Sprache für das %1.</translation>
    </message>
</context>
<context>
    <name>LanguageSettingFlow</name>
    <message>
        <source>Language setting failed. %1</source>
        <extracomment>%1 is the headset&apos;s reason</extracomment>
        <translation>Die Spracheinstellung ist fehlgeschlagen. %1</translation>
    </message>
</context>
<context>
    <name>LanguageSettingList</name>
    <message>
        <source>Voice prompt languages</source>
        <translation>Sprachen der Sprachansagen</translation>
    </message>
</context>
<context>
    <name>LanguageSettingView</name>
    <message>
        <source>Language Settings</source>
        <translation>Spracheinstellungen</translation>
    </message>
</context>
<context>
    <name>LoadingView</name>
    <message>
        <source>Please wait a moment.</source>
        <translation>Bitte einen Moment warten.</translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <source>Halvik Updater</source>
        <translation>Halvik Updater</translation>
    </message>
</context>
<context>
    <name>RecognitionInfoView</name>
    <message>
        <source>Power off the Halvik Device and connect it to
your PC using a standard USB cable.</source>
        <extracomment>Keep the line break: the screen sets the text before it and after it on lines of their own.</extracomment>
        <translation>Schalten Sie das Halvik-Gerät aus und verbinden Sie es
mit einem Standard-USB-Kabel mit Ihrem PC.</translation>
    </message>
</context>
<context>
    <name>UpdaterPopupView</name>
    <message>
        <source>Download Failed.</source>
        <translation>Download fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Update Failed.</source>
        <translation>Update fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Continue on your Device</source>
        <translation>Fahren Sie am Gerät fort</translation>
    </message>
    <message>
        <source>Network Error.</source>
        <translation>Netzwerkfehler.</translation>
    </message>
    <message>
        <source>Version %1 of the Updater Software is available.
Please upgrade now</source>
        <extracomment>%1 is the offered version of the updater, e.g. 1.3.5</extracomment>
        <translation>Version %1 der Update-Software ist verfügbar.
Bitte jetzt aktualisieren</translation>
    </message>
    <message>
        <source>Unable to download the %1 firmware. Please check your internet connection and try again.</source>
        <extracomment>%1 is the headset&apos;s name</extracomment>
        <translation>Die Firmware für das %1 konnte nicht heruntergeladen werden. Bitte prüfen Sie Ihre Internetverbindung und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>The firmware update for the %1 was unsuccessful. Please reconnect the headset and try again.</source>
        <extracomment>%1 is the headset&apos;s name</extracomment>
        <translation>Das Firmware-Update für das %1 ist fehlgeschlagen. Bitte schließen Sie das Headset erneut an und versuchen Sie es noch einmal.</translation>
    </message>
    <message>
        <source>Press and hold the %1 Button until this
message disappears.</source>
        <extracomment>%1 is the headset button&apos;s name, &quot;Phone&quot; or &quot;[-]&quot;</extracomment>
        <translation>Halten Sie die Taste %1 gedrückt, bis diese
Meldung verschwindet.</translation>
    </message>
    <message>
        <source>[-]</source>
        <translation>[-]</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>Telefon</translation>
    </message>
    <message>
        <source>Unable to download the updater software. Please check your internet connection and try again.</source>
        <translation>Die Update-Software konnte nicht heruntergeladen werden. Bitte prüfen Sie Ihre Internetverbindung und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Please check your internet connection and try again.</source>
        <translation>Bitte prüfen Sie Ihre Internetverbindung und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Please wait until the update is complete.</source>
        <translation>Bitte warten Sie, bis das Update abgeschlossen ist.</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Try again</source>
        <translation>Erneut versuchen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Installer Saved.</source>
        <translation>Installationsprogramm gespeichert.</translation>
    </message>
    <message>
        <source>The new version of the Updater Software was saved as
%1</source>
        <extracomment>%1 is the path of the saved file</extracomment>
        <translation>Die neue Version der Update-Software wurde gespeichert unter
%1</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Ordner öffnen</translation>
    </message>
</context>
<context>
    <name>UpdaterRecognitionError</name>
    <message>
        <source>Unsupported device: %1</source>
        <translation>Nicht unterstütztes Gerät: %1</translation>
    </message>
    <message>
        <source>Device not found</source>
        <translation>Gerät nicht gefunden</translation>
    </message>
    <message>
        <source>The headset was found on %1 but cannot be opened: permission denied. Install packaging/udev/70-halvik-headsets.rules in /etc/udev/rules.d/, then unplug the headset and plug it in again.</source>
        <translation>Das Headset wurde an %1 gefunden, kann aber nicht geöffnet werden: Zugriff verweigert. Installieren Sie packaging/udev/70-halvik-headsets.rules in /etc/udev/rules.d/, trennen Sie dann das Headset und schließen Sie es wieder an.</translation>
    </message>
    <message>
        <source>Failed to read firmware version</source>
        <translation>Die Firmware-Version konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>Recognition cancelled</source>
        <translation>Erkennung abgebrochen</translation>
    </message>
</context>
<context>
    <name>ViewController</name>
    <message>
        <source>Language Settings</source>
        <translation>Spracheinstellungen</translation>
    </message>
    <message>
        <source>Firmware Update</source>
        <translation>Firmware-Update</translation>
    </message>
</context>
</TS>
