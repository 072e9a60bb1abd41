<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AddressPolicy</name>
    <message>
        <source>Refused to fetch %1: plain http is only allowed for a loopback host</source>
        <extracomment>%1 is the refused address</extracomment>
        <translation>Abruf von %1 abgelehnt: Unverschlüsseltes http ist nur für einen lokalen Host erlaubt</translation>
    </message>
    <message>
        <source>Refused to fetch %1: an https address must not lead to plain http</source>
        <extracomment>%1 is the refused address</extracomment>
        <translation>Abruf von %1 abgelehnt: Eine https-Adresse darf nicht zu unverschlüsseltem http führen</translation>
    </message>
</context>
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
    <name>DeviceStatus</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Device not found</source>
        <translation>Gerät nicht gefunden</translation>
    </message>
    <message>
        <source>Unsupported command</source>
        <translation>Nicht unterstützter Befehl</translation>
    </message>
    <message>
        <source>Unspecified error</source>
        <translation>Nicht näher bezeichneter Fehler</translation>
    </message>
    <message>
        <source>Invalid parameter</source>
        <translation>Ungültiger Parameter</translation>
    </message>
    <message>
        <source>Unable to write</source>
        <translation>Schreiben nicht möglich</translation>
    </message>
    <message>
        <source>Unable to read</source>
        <translation>Lesen nicht möglich</translation>
    </message>
    <message>
        <source>Primary BT module not found</source>
        <translation>Primäres Bluetooth-Modul nicht gefunden</translation>
    </message>
    <message>
        <source>Secondary BT module not found</source>
        <translation>Sekundäres Bluetooth-Modul nicht gefunden</translation>
    </message>
    <message>
        <source>Unable to execute command</source>
        <translation>Befehl kann nicht ausgeführt werden</translation>
    </message>
    <message>
        <source>Mesh module not found</source>
        <translation>Mesh-Modul nicht gefunden</translation>
    </message>
    <message>
        <source>File not found</source>
        <translation>Datei nicht gefunden</translation>
    </message>
    <message>
        <source>Invalid firmware file</source>
        <translation>Ungültige Firmware-Datei</translation>
    </message>
    <message>
        <source>Product mismatch</source>
        <translation>Produkt stimmt nicht überein</translation>
    </message>
    <message>
        <source>File version 1</source>
        <translation>Datei im Format Version 1</translation>
    </message>
    <message>
        <source>Update failure</source>
        <translation>Aktualisierung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Unable to load im501 firmware</source>
        <translation>Die im501-Firmware kann nicht geladen werden</translation>
    </message>
    <message>
        <source>Unable to update im501 firmware</source>
        <translation>Die im501-Firmware kann nicht aktualisiert werden</translation>
    </message>
    <message>
        <source>Trigger word not detected</source>
        <translation>Aktivierungswort nicht erkannt</translation>
    </message>
    <message>
        <source>Unknown device</source>
        <translation>Unbekanntes Gerät</translation>
    </message>
    <message>
        <source>Unable to camera on</source>
        <translation>Die Kamera kann nicht eingeschaltet werden</translation>
    </message>
    <message>
        <source>Uable to camera reboot</source>
        <translation>Die Kamera kann nicht neu gestartet werden</translation>
    </message>
    <message>
        <source>Uable to find camera removable disk</source>
        <translation>Der Wechseldatenträger der Kamera wurde nicht gefunden</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Unbekannter Fehler</translation>
    </message>
</context>
<context>
    <name>EnvironmentProxy</name>
    <message>
        <source>The proxy %1 cannot be used: %2</source>
        <extracomment>%1 is the proxy setting, %2 why it cannot be used</extracomment>
        <translation>Der Proxy %1 kann nicht verwendet werden: %2</translation>
    </message>
    <message>
        <source>it names no host</source>
        <translation>er nennt keinen Host</translation>
    </message>
    <message>
        <source>%1 proxies are not supported; use an http or socks5 proxy</source>
        <extracomment>%1 is a proxy URL scheme such as https</extracomment>
        <translation>%1-Proxys werden nicht unterstützt; verwenden Sie einen http- oder socks5-Proxy</translation>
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
    <name>FileSystemError</name>
    <message>
        <source>The folder %1 could not be created: %2</source>
        <extracomment>%1 is the folder, %2 the system&apos;s reason</extracomment>
        <translation>Abruf von %1 abgelehnt: Unverschlüsseltes http ist nur für einen lokalen Host erlaubt</translation>
    </message>
    <message>
        <source>No file could be created in %1: %2</source>
        <extracomment>%1 is the folder, %2 the system&apos;s reason</extracomment>
        <translation>In %1 konnte keine Datei angelegt werden: %2</translation>
    </message>
    <message>
        <source>The file %1 could not be written: %2</source>
        <extracomment>%1 is the file, %2 the system&apos;s reason</extracomment>
        <translation>Die Datei %1 konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>The old file %1 could not be removed: %2</source>
        <extracomment>%1 is the file, %2 the system&apos;s reason</extracomment>
        <translation>Die alte Datei %1 konnte nicht entfernt werden: %2</translation>
    </message>
    <message>
        <source>The file could not be saved as %1: %2</source>
        <extracomment>%1 is the file&apos;s new name, %2 the system&apos;s reason</extracomment>
        <translation>Die Datei konnte nicht als %1 gespeichert werden: %2</translation>
    </message>
    <message>
        <source>No private temporary folder could be found for the download</source>
        <translation>Für den Download wurde kein privater temporärer Ordner gefunden</translation>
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
    <name>FirmwareDownloadService</name>
    <message>
        <source>%1 MiB</source>
        <translation>%1 MiB</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Byte</translation>
    </message>
    <message>
        <source>Firmware is larger than %1, more than any headset image</source>
        <extracomment>%1 is a size, e.g. 64 MiB</extracomment>
        <translation>Die Firmware ist größer als %1, mehr als jedes Headset-Image</translation>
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
    <name>FirmwareLanguageSelectorButton</name>
    <message>
        <source>Voice-prompt language: %1</source>
        <extracomment>%1 is the chosen language, e.g. English</extracomment>
        <translation>Sprache der Sprachansagen: %1</translation>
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
    <message>
        <source>Do not unplug the headset.</source>
        <translation>Trennen Sie das Headset nicht ab.</translation>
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
    <name>FirmwareUpdateFlow</name>
    <message>
        <source>Writing the firmware.</source>
        <translation>Die Firmware wird geschrieben.</translation>
    </message>
    <message>
        <source>Writing the firmware: block %1 of %2.</source>
        <extracomment>%1 and %2 count the firmware&apos;s data blocks sent to the headset</extracomment>
        <translation>Die Firmware wird geschrieben: Block %1 von %2.</translation>
    </message>
    <message>
        <source>Waiting for the headset to restart.</source>
        <translation>Warten auf den Neustart des Headsets.</translation>
    </message>
    <message>
        <source>Checking the installed version.</source>
        <translation>Die installierte Version wird geprüft.</translation>
    </message>
</context>
<context>
    <name>FirmwareUpdateService</name>
    <message>
        <source>The headset&apos;s answer about the installation was lost, and it reports %1 after it.</source>
        <extracomment>%1 is the firmware version the headset reported</extracomment>
        <translation>Die Antwort des Headsets zur Installation ging verloren, und es meldet danach %1.</translation>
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
    <name>HttpClient</name>
    <message>
        <source>The server sent less than 1 KB/s for 60 seconds</source>
        <translation>Der Server hat 60 Sekunden lang weniger als 1 KB/s gesendet</translation>
    </message>
    <message>
        <source>The network operation timed out</source>
        <translation>Zeitüberschreitung beim Netzwerkvorgang</translation>
    </message>
    <message>
        <source>The server redirected (HTTP %1) without saying where to</source>
        <extracomment>%1 is the HTTP status code, e.g. 302</extracomment>
        <translation>Der Server hat umgeleitet (HTTP %1), ohne ein Ziel zu nennen</translation>
    </message>
    <message>
        <source>Decompression failed: the server sent a damaged compressed body</source>
        <translation>Entpacken fehlgeschlagen: Der Server hat beschädigte komprimierte Daten gesendet</translation>
    </message>
    <message>
        <source>Not enough memory to hold the download</source>
        <translation>Nicht genug Speicher für den Download</translation>
    </message>
</context>
<context>
    <name>InstallationFailure</name>
    <message>
        <source>The firmware was written, but the headset did not come back within %1 minutes: unplug it and plug it in again, then check its version.</source>
        <extracomment>%1 is the number of minutes the updater waited (2)</extracomment>
        <translation>Die Firmware wurde geschrieben, aber das Headset kam nicht innerhalb von %1 Minuten zurück: Trennen Sie es ab, schließen Sie es wieder an und prüfen Sie dann seine Version.</translation>
    </message>
    <message>
        <source>The headset refused the firmware before applying it: it still runs %1.</source>
        <extracomment>%1 is the firmware version the headset runs</extracomment>
        <translation>Das Headset hat die Firmware vor dem Anwenden abgelehnt: Es läuft weiterhin mit %1.</translation>
    </message>
    <message>
        <source>The headset was unplugged before any firmware was written: it still runs %1.</source>
        <extracomment>%1 is the firmware version the headset runs</extracomment>
        <translation>Das Headset wurde abgetrennt, bevor Firmware geschrieben wurde: Es läuft weiterhin mit %1.</translation>
    </message>
    <message>
        <source>The headset was unplugged before the new firmware was applied: it still runs %1.</source>
        <extracomment>%1 is the firmware version the headset runs</extracomment>
        <translation>Das Headset wurde abgetrennt, bevor die neue Firmware angewendet wurde: Es läuft weiterhin mit %1.</translation>
    </message>
    <message>
        <source>The headset still reports %1 after the installation.</source>
        <extracomment>%1 is the firmware version the headset reports</extracomment>
        <translation>Das Headset meldet nach der Installation weiterhin %1.</translation>
    </message>
    <message>
        <source>The headset reports %1 after the installation, not %2.</source>
        <extracomment>%1 is the version the headset reports, %2 the version installed</extracomment>
        <translation>Das Headset meldet nach der Installation %1, nicht %2.</translation>
    </message>
    <message>
        <source>Nothing was written: the headset still runs %1.</source>
        <extracomment>%1 is the firmware version the headset runs</extracomment>
        <translation>Es wurde nichts geschrieben: Das Headset läuft weiterhin mit %1.</translation>
    </message>
    <message>
        <source>The firmware was written, but the headset&apos;s answer was lost: unplug it and plug it in again, then check its version.</source>
        <translation>Die Firmware wurde geschrieben, aber die Antwort des Headsets ging verloren: Trennen Sie es ab, schließen Sie es wieder an und prüfen Sie dann seine Version.</translation>
    </message>
    <message>
        <source>The firmware was written, but the headset could not be read after its restart: unplug it and plug it in again, then check its version.</source>
        <translation>Die Firmware wurde geschrieben, aber das Headset konnte nach seinem Neustart nicht gelesen werden: Trennen Sie es ab, schließen Sie es wieder an und prüfen Sie dann seine Version.</translation>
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
    <name>NetworkCause</name>
    <message>
        <source>The transfer was cut before the end.</source>
        <translation>Die Übertragung wurde vor dem Ende abgebrochen.</translation>
    </message>
    <message>
        <source>A proxy password is needed (407).</source>
        <translation>Ein Proxy-Passwort wird benötigt (407).</translation>
    </message>
    <message>
        <source>The server is busy (503); try again later.</source>
        <translation>Der Server ist ausgelastet (503); versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <source>The server&apos;s answer is not a firmware list (a sign-in page?).</source>
        <translation>Die Antwort des Servers ist keine Firmware-Liste (eine Anmeldeseite?).</translation>
    </message>
    <message>
        <source>The server&apos;s answer is not a software list (a sign-in page?).</source>
        <translation>Die Antwort des Servers ist keine Software-Liste (eine Anmeldeseite?).</translation>
    </message>
    <message>
        <source>Connection closed</source>
        <translation>Verbindung geschlossen</translation>
    </message>
    <message>
        <source>The server is busy (503); try again in a minute.</source>
        <translation>Der Server ist ausgelastet (503); versuchen Sie es in einer Minute erneut.</translation>
    </message>
    <message>
        <source>The server is busy (503); try again in %1 minutes.</source>
        <extracomment>%1 is a number of minutes, 2 or more</extracomment>
        <translation>Der Server ist ausgelastet (503); versuchen Sie es in %1 Minuten erneut.</translation>
    </message>
</context>
<context>
    <name>ProductDisplayInfo</name>
    <message>
        <source>Updater Software for Linux</source>
        <translation>Update-Software für Linux</translation>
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
    <name>RootContainerView</name>
    <message>
        <source>Press Next again to install it.</source>
        <translation>Drücken Sie erneut auf Weiter, um sie zu installieren.</translation>
    </message>
</context>
<context>
    <name>ScreenAnnouncement</name>
    <message>
        <source>%1 is older than the installed %2.</source>
        <extracomment>%1 is the offered firmware version, %2 the version the headset runs</extracomment>
        <translation>%1 ist älter als die installierte Version %2.</translation>
    </message>
    <message>
        <source>The %1 is ready for an update. Installed version %2, new version %3.</source>
        <extracomment>%1 is the headset&apos;s name, %2 and %3 firmware versions</extracomment>
        <translation>Das %1 ist bereit für ein Update. Installierte Version %2, neue Version %3.</translation>
    </message>
    <message>
        <source>Updating Firmware. Do not unplug the headset.</source>
        <translation>Firmware wird aktualisiert. Trennen Sie das Headset nicht ab.</translation>
    </message>
    <message>
        <source>Update Complete. Current version %1.</source>
        <extracomment>%1 is the firmware version now installed</extracomment>
        <translation>Update abgeschlossen. Aktuelle Version %1.</translation>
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
        <source>The headset was found on %1 but cannot be opened: permission denied. The udev rule %2 lets the user logged in at this computer open it: unplug the headset and plug it in again.</source>
        <translation>Das Headset wurde an %1 gefunden, kann aber nicht geöffnet werden: Zugriff verweigert. Die udev-Regel %2 erlaubt dem an diesem Computer angemeldeten Benutzer den Zugriff: Trennen Sie das Headset und schließen Sie es wieder an.</translation>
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
    <name>VersionColumn</name>
    <message>
        <source>%1 %2</source>
        <extracomment>%1 is &quot;Installed version&quot; or &quot;New version&quot;, %2 the version, e.g. 1.1.0</extracomment>
        <translation>%1 %2</translation>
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
