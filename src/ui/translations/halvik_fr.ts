<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>AddressPolicy</name>
    <message>
        <source>Refused to fetch %1: plain http is only allowed for a loopback host</source>
        <extracomment>%1 is the refused address</extracomment>
        <translation>Téléchargement de %1 refusé : le protocole http non chiffré n&apos;est permis que pour un hôte local</translation>
    </message>
    <message>
        <source>Refused to fetch %1: an https address must not lead to plain http</source>
        <extracomment>%1 is the refused address</extracomment>
        <translation>Téléchargement de %1 refusé : une adresse https ne doit pas mener vers du http non chiffré</translation>
    </message>
</context>
<context>
    <name>AlreadyFirmwareView</name>
    <message>
        <source>The %1 is already up to date.</source>
        <translation>Le %1 est déjà à jour.</translation>
    </message>
    <message>
        <source>No update is required.</source>
        <translation>Aucune mise à jour n&apos;est nécessaire.</translation>
    </message>
    <message>
        <source>Current Version</source>
        <translation>Version actuelle</translation>
    </message>
</context>
<context>
    <name>AppUpdateError</name>
    <message>
        <source>Software update server error: %1</source>
        <translation>Erreur du serveur de mise à jour du logiciel : %1</translation>
    </message>
    <message>
        <source>Software update info not found for %1</source>
        <translation>Aucune information de mise à jour du logiciel pour %1</translation>
    </message>
    <message>
        <source>Invalid software update server response</source>
        <translation>Réponse du serveur de mise à jour du logiciel non valide</translation>
    </message>
    <message>
        <source>Software installer file name is empty</source>
        <translation>Le nom du fichier d&apos;installation du logiciel est vide</translation>
    </message>
    <message>
        <source>Downloaded software installer is missing</source>
        <translation>Le programme d&apos;installation téléchargé est introuvable</translation>
    </message>
    <message>
        <source>Software installer file name is refused: %1</source>
        <translation>Nom du fichier d&apos;installation du logiciel refusé : %1</translation>
    </message>
</context>
<context>
    <name>BottomActionButton</name>
    <message>
        <source>Next</source>
        <translation>Suivant</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Terminé</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Démarrer</translation>
    </message>
</context>
<context>
    <name>ContentView</name>
    <message>
        <source>Home</source>
        <translation>Accueil</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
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
        <translation>Appareil introuvable</translation>
    </message>
    <message>
        <source>Unsupported command</source>
        <translation>Commande non prise en charge</translation>
    </message>
    <message>
        <source>Unspecified error</source>
        <translation>Erreur non précisée</translation>
    </message>
    <message>
        <source>Invalid parameter</source>
        <translation>Paramètre non valide</translation>
    </message>
    <message>
        <source>Unable to write</source>
        <translation>Écriture impossible</translation>
    </message>
    <message>
        <source>Unable to read</source>
        <translation>Lecture impossible</translation>
    </message>
    <message>
        <source>Primary BT module not found</source>
        <translation>Module Bluetooth principal introuvable</translation>
    </message>
    <message>
        <source>Secondary BT module not found</source>
        <translation>Module Bluetooth secondaire introuvable</translation>
    </message>
    <message>
        <source>Unable to execute command</source>
        <translation>Impossible d&apos;exécuter la commande</translation>
    </message>
    <message>
        <source>Mesh module not found</source>
        <translation>Module Mesh introuvable</translation>
    </message>
    <message>
        <source>File not found</source>
        <translation>Fichier introuvable</translation>
    </message>
    <message>
        <source>Invalid firmware file</source>
        <translation>Fichier de micrologiciel non valide</translation>
    </message>
    <message>
        <source>Product mismatch</source>
        <translation>Le produit ne correspond pas</translation>
    </message>
    <message>
        <source>File version 1</source>
        <translation>Fichier au format version 1</translation>
    </message>
    <message>
        <source>Update failure</source>
        <translation>Échec de la mise à jour</translation>
    </message>
    <message>
        <source>Unable to load im501 firmware</source>
        <translation>Impossible de charger le micrologiciel im501</translation>
    </message>
    <message>
        <source>Unable to update im501 firmware</source>
        <translation>Impossible de mettre à jour le micrologiciel im501</translation>
    </message>
    <message>
        <source>Trigger word not detected</source>
        <translation>Mot de déclenchement non détecté</translation>
    </message>
    <message>
        <source>Unknown device</source>
        <translation>Appareil inconnu</translation>
    </message>
    <message>
        <source>Unable to camera on</source>
        <translation>Impossible d&apos;allumer la caméra</translation>
    </message>
    <message>
        <source>Uable to camera reboot</source>
        <translation>Impossible de redémarrer la caméra</translation>
    </message>
    <message>
        <source>Uable to find camera removable disk</source>
        <translation>Disque amovible de la caméra introuvable</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Erreur inconnue</translation>
    </message>
</context>
<context>
    <name>EnvironmentProxy</name>
    <message>
        <source>The proxy %1 cannot be used: %2</source>
        <extracomment>%1 is the proxy setting, %2 why it cannot be used</extracomment>
        <translation>Le proxy %1 est inutilisable : %2</translation>
    </message>
    <message>
        <source>it names no host</source>
        <translation>il ne nomme aucun hôte</translation>
    </message>
    <message>
        <source>%1 proxies are not supported; use an http or socks5 proxy</source>
        <extracomment>%1 is a proxy URL scheme such as https</extracomment>
        <translation>les proxys %1 ne sont pas pris en charge ; utilisez un proxy http ou socks5</translation>
    </message>
</context>
<context>
    <name>FailConnectionView</name>
    <message>
        <source>Connection Failure. Ensure the Halvik Device is
powered off and properly connected to the PC.</source>
        <extracomment>Keep the line break: the screen sets the text before it and after it on lines of their own.</extracomment>
        <translation>Échec de la connexion. Vérifiez que l&apos;appareil Halvik est
éteint et correctement branché à l&apos;ordinateur.</translation>
    </message>
</context>
<context>
    <name>FileSystemError</name>
    <message>
        <source>The folder %1 could not be created: %2</source>
        <extracomment>%1 is the folder, %2 the system&apos;s reason</extracomment>
        <translation>Téléchargement de %1 refusé : le protocole http non chiffré n&apos;est permis que pour un hôte local</translation>
    </message>
    <message>
        <source>No file could be created in %1: %2</source>
        <extracomment>%1 is the folder, %2 the system&apos;s reason</extracomment>
        <translation>Aucun fichier n&apos;a pu être créé dans %1 : %2</translation>
    </message>
    <message>
        <source>The file %1 could not be written: %2</source>
        <extracomment>%1 is the file, %2 the system&apos;s reason</extracomment>
        <translation>Le fichier %1 n&apos;a pas pu être écrit : %2</translation>
    </message>
    <message>
        <source>The old file %1 could not be removed: %2</source>
        <extracomment>%1 is the file, %2 the system&apos;s reason</extracomment>
        <translation>L&apos;ancien fichier %1 n&apos;a pas pu être supprimé : %2</translation>
    </message>
    <message>
        <source>The file could not be saved as %1: %2</source>
        <extracomment>%1 is the file&apos;s new name, %2 the system&apos;s reason</extracomment>
        <translation>Le fichier n&apos;a pas pu être enregistré sous %1 : %2</translation>
    </message>
    <message>
        <source>No private temporary folder could be found for the download</source>
        <translation>Aucun dossier temporaire privé n&apos;a été trouvé pour le téléchargement</translation>
    </message>
</context>
<context>
    <name>FinishView</name>
    <message>
        <source>Update Complete.</source>
        <translation>Mise à jour terminée.</translation>
    </message>
    <message>
        <source>Current Version</source>
        <translation>Version actuelle</translation>
    </message>
</context>
<context>
    <name>FirmwareDownloadService</name>
    <message>
        <source>%1 MiB</source>
        <translation>%1 Mio</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 octets</translation>
    </message>
    <message>
        <source>Firmware is larger than %1, more than any headset image</source>
        <extracomment>%1 is a size, e.g. 64 MiB</extracomment>
        <translation>Le micrologiciel dépasse %1, plus que toute image de casque</translation>
    </message>
</context>
<context>
    <name>FirmwareLanguageListPanel</name>
    <message>
        <source>Languages</source>
        <translation>Langues</translation>
    </message>
</context>
<context>
    <name>FirmwareLanguageSelectorButton</name>
    <message>
        <source>Voice-prompt language: %1</source>
        <extracomment>%1 is the chosen language, e.g. English</extracomment>
        <translation>Langue des messages vocaux : %1</translation>
    </message>
</context>
<context>
    <name>FirmwareProgressView</name>
    <message>
        <source>Downloading Firmware</source>
        <translation>Téléchargement du micrologiciel</translation>
    </message>
    <message>
        <source>Updating Firmware</source>
        <translation>Mise à jour du micrologiciel</translation>
    </message>
    <message>
        <source>Please wait...</source>
        <translation>Veuillez patienter...</translation>
    </message>
    <message>
        <source>Do not unplug the headset.</source>
        <translation>Ne débranchez pas le casque.</translation>
    </message>
</context>
<context>
    <name>FirmwareUpdateFailedView</name>
    <message>
        <source>Update Failed</source>
        <translation>Échec de la mise à jour</translation>
    </message>
    <message>
        <source>Firmware update failed.</source>
        <translation>La mise à jour du micrologiciel a échoué.</translation>
    </message>
</context>
<context>
    <name>FirmwareUpdateFlow</name>
    <message>
        <source>Writing the firmware.</source>
        <translation>Écriture du micrologiciel.</translation>
    </message>
    <message>
        <source>Writing the firmware: block %1 of %2.</source>
        <extracomment>%1 and %2 count the firmware&apos;s data blocks sent to the headset</extracomment>
        <translation>Écriture du micrologiciel : bloc %1 sur %2.</translation>
    </message>
    <message>
        <source>Waiting for the headset to restart.</source>
        <translation>Attente du redémarrage du casque.</translation>
    </message>
    <message>
        <source>Checking the installed version.</source>
        <translation>Vérification de la version installée.</translation>
    </message>
</context>
<context>
    <name>FirmwareUpdateService</name>
    <message>
        <source>The headset&apos;s answer about the installation was lost, and it reports %1 after it.</source>
        <extracomment>%1 is the firmware version the headset reported</extracomment>
        <translation>La réponse du casque sur l&apos;installation a été perdue, et il indique %1 après celle-ci.</translation>
    </message>
</context>
<context>
    <name>FirmwareUpdateView</name>
    <message>
        <source>The %1 is ready for an update.</source>
        <translation>Le %1 est prêt pour une mise à jour.</translation>
    </message>
    <message>
        <source>Current Version</source>
        <translation>Version actuelle</translation>
    </message>
    <message>
        <source>Installed version</source>
        <translation>Version installée</translation>
    </message>
    <message>
        <source>New Version</source>
        <translation>Nouvelle version</translation>
    </message>
    <message>
        <source>New version</source>
        <translation>Nouvelle version</translation>
    </message>
</context>
<context>
    <name>FirmwareUpdateWorkflowError</name>
    <message>
        <source>Server error: %1</source>
        <translation>Erreur du serveur : %1</translation>
    </message>
    <message>
        <source>Firmware not found for %1</source>
        <translation>Aucun micrologiciel trouvé pour %1</translation>
    </message>
    <message>
        <source>Firmware image verification failed: %1</source>
        <translation>Échec de la vérification de l&apos;image du micrologiciel : %1</translation>
    </message>
    <message>
        <source>Firmware product mismatch. Device: %1, Image: %2</source>
        <translation>Le micrologiciel ne correspond pas au produit. Appareil : %1, image : %2</translation>
    </message>
    <message>
        <source>Firmware version verification failed. Expected %1, current %2</source>
        <translation>Échec de la vérification de la version du micrologiciel. Attendue : %1, actuelle : %2</translation>
    </message>
    <message>
        <source>Device update failed (%1): %2</source>
        <translation>Échec de la mise à jour de l&apos;appareil (%1) : %2</translation>
    </message>
    <message>
        <source>Invalid server response</source>
        <translation>Réponse du serveur non valide</translation>
    </message>
    <message>
        <source>Firmware file name is empty</source>
        <translation>Le nom du fichier du micrologiciel est vide</translation>
    </message>
    <message>
        <source>Downloaded firmware file is missing</source>
        <translation>Le fichier du micrologiciel téléchargé est introuvable</translation>
    </message>
    <message>
        <source>Downloaded firmware data is empty</source>
        <translation>Les données du micrologiciel téléchargé sont vides</translation>
    </message>
    <message>
        <source>Another updater is using the headset. Please try again when it has finished.</source>
        <translation>Un autre programme de mise à jour utilise le casque. Veuillez réessayer lorsqu&apos;il aura terminé.</translation>
    </message>
    <message>
        <source>The previous operation is still finishing. Please try again.</source>
        <translation>L&apos;opération précédente n&apos;est pas encore terminée. Veuillez réessayer.</translation>
    </message>
    <message>
        <source>Downloaded firmware does not match the selected device or firmware</source>
        <translation>Le micrologiciel téléchargé ne correspond pas à l&apos;appareil ou au micrologiciel choisi</translation>
    </message>
    <message>
        <source>Device not found</source>
        <translation>Appareil introuvable</translation>
    </message>
</context>
<context>
    <name>HttpClient</name>
    <message>
        <source>The server sent less than 1 KB/s for 60 seconds</source>
        <translation>Le serveur a envoyé moins de 1 Ko/s pendant 60 secondes</translation>
    </message>
    <message>
        <source>The network operation timed out</source>
        <translation>Le délai de l&apos;opération réseau est dépassé</translation>
    </message>
    <message>
        <source>The server redirected (HTTP %1) without saying where to</source>
        <extracomment>%1 is the HTTP status code, e.g. 302</extracomment>
        <translation>Le serveur a redirigé la requête (HTTP %1) sans indiquer vers où</translation>
    </message>
    <message>
        <source>Decompression failed: the server sent a damaged compressed body</source>
        <translation>Échec de la décompression : le serveur a envoyé des données compressées endommagées</translation>
    </message>
    <message>
        <source>Not enough memory to hold the download</source>
        <translation>Mémoire insuffisante pour contenir le téléchargement</translation>
    </message>
</context>
<context>
    <name>InstallationFailure</name>
    <message>
        <source>The firmware was written, but the headset did not come back within %1 minutes: unplug it and plug it in again, then check its version.</source>
        <extracomment>%1 is the number of minutes the updater waited (2)</extracomment>
        <translation>Le micrologiciel a été écrit, mais le casque n&apos;est pas revenu en %1 minutes : débranchez-le et rebranchez-le, puis vérifiez sa version.</translation>
    </message>
    <message>
        <source>The headset refused the firmware before applying it: it still runs %1.</source>
        <extracomment>%1 is the firmware version the headset runs</extracomment>
        <translation>Le casque a refusé le micrologiciel avant de l&apos;appliquer : il utilise toujours la version %1.</translation>
    </message>
    <message>
        <source>The headset was unplugged before any firmware was written: it still runs %1.</source>
        <extracomment>%1 is the firmware version the headset runs</extracomment>
        <translation>Le casque a été débranché avant toute écriture du micrologiciel : il utilise toujours la version %1.</translation>
    </message>
    <message>
        <source>The headset was unplugged before the new firmware was applied: it still runs %1.</source>
        <extracomment>%1 is the firmware version the headset runs</extracomment>
        <translation>Le casque a été débranché avant que le nouveau micrologiciel ne soit appliqué : il utilise toujours la version %1.</translation>
    </message>
    <message>
        <source>The headset still reports %1 after the installation.</source>
        <extracomment>%1 is the firmware version the headset reports</extracomment>
        <translation>Le casque indique toujours la version %1 après l&apos;installation.</translation>
    </message>
    <message>
        <source>The headset reports %1 after the installation, not %2.</source>
        <extracomment>%1 is the version the headset reports, %2 the version installed</extracomment>
        <translation>Le casque indique la version %1 après l&apos;installation, et non %2.</translation>
    </message>
    <message>
        <source>Nothing was written: the headset still runs %1.</source>
        <extracomment>%1 is the firmware version the headset runs</extracomment>
        <translation>Rien n&apos;a été écrit : le casque utilise toujours la version %1.</translation>
    </message>
    <message>
        <source>The firmware was written, but the headset&apos;s answer was lost: unplug it and plug it in again, then check its version.</source>
        <translation>Le micrologiciel a été écrit, mais la réponse du casque a été perdue : débranchez-le et rebranchez-le, puis vérifiez sa version.</translation>
    </message>
    <message>
        <source>The firmware was written, but the headset could not be read after its restart: unplug it and plug it in again, then check its version.</source>
        <translation>Le micrologiciel a été écrit, mais le casque n&apos;a pas pu être lu après son redémarrage : débranchez-le et rebranchez-le, puis vérifiez sa version.</translation>
    </message>
</context>
<context>
    <name>LanguageSelectionView</name>
    <message>
        <source>Select language for the %1.</source>
        <translation>Choisissez la langue du %1.</translation>
    </message>
</context>
<context>
    <name>LanguageSettingFlow</name>
    <message>
        <source>Language setting failed. %1</source>
        <extracomment>%1 is the headset&apos;s reason</extracomment>
        <translation>Le réglage de la langue a échoué. %1</translation>
    </message>
</context>
<context>
    <name>LanguageSettingList</name>
    <message>
        <source>Voice prompt languages</source>
        <translation>Langues des messages vocaux</translation>
    </message>
</context>
<context>
    <name>LanguageSettingView</name>
    <message>
        <source>Language Settings</source>
        <translation>Réglages de langue</translation>
    </message>
</context>
<context>
    <name>LoadingView</name>
    <message>
        <source>Please wait a moment.</source>
        <translation>Veuillez patienter un instant.</translation>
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
        <translation>Le transfert a été interrompu avant la fin.</translation>
    </message>
    <message>
        <source>A proxy password is needed (407).</source>
        <translation>Un mot de passe de proxy est nécessaire (407).</translation>
    </message>
    <message>
        <source>The server is busy (503); try again later.</source>
        <translation>Le serveur est occupé (503) ; réessayez plus tard.</translation>
    </message>
    <message>
        <source>The server&apos;s answer is not a firmware list (a sign-in page?).</source>
        <translation>La réponse du serveur n&apos;est pas une liste de micrologiciels (une page de connexion ?).</translation>
    </message>
    <message>
        <source>The server&apos;s answer is not a software list (a sign-in page?).</source>
        <translation>La réponse du serveur n&apos;est pas une liste de logiciels (une page de connexion ?).</translation>
    </message>
    <message>
        <source>Connection closed</source>
        <translation>Connexion fermée</translation>
    </message>
    <message>
        <source>The server is busy (503); try again in a minute.</source>
        <translation>Le serveur est occupé (503) ; réessayez dans une minute.</translation>
    </message>
    <message>
        <source>The server is busy (503); try again in %1 minutes.</source>
        <extracomment>%1 is a number of minutes, 2 or more</extracomment>
        <translation>Le serveur est occupé (503) ; réessayez dans %1 minutes.</translation>
    </message>
</context>
<context>
    <name>ProductDisplayInfo</name>
    <message>
        <source>Updater Software for Linux</source>
        <translation>Logiciel de mise à jour pour Linux</translation>
    </message>
</context>
<context>
    <name>RecognitionInfoView</name>
    <message>
        <source>Power off the Halvik Device and connect it to
your PC using a standard USB cable.</source>
        <extracomment>Keep the line break: the screen sets the text before it and after it on lines of their own.</extracomment>
        <translation>Éteignez l&apos;appareil Halvik et branchez-le à
votre ordinateur avec un câble USB standard.</translation>
    </message>
</context>
<context>
    <name>RootContainerView</name>
    <message>
        <source>Press Next again to install it.</source>
        <translation>Appuyez de nouveau sur Suivant pour l&apos;installer.</translation>
    </message>
</context>
<context>
    <name>ScreenAnnouncement</name>
    <message>
        <source>%1 is older than the installed %2.</source>
        <extracomment>%1 is the offered firmware version, %2 the version the headset runs</extracomment>
        <translation>%1 est plus ancienne que la version installée %2.</translation>
    </message>
    <message>
        <source>The %1 is ready for an update. Installed version %2, new version %3.</source>
        <extracomment>%1 is the headset&apos;s name, %2 and %3 firmware versions</extracomment>
        <translation>Le %1 est prêt pour une mise à jour. Version installée %2, nouvelle version %3.</translation>
    </message>
    <message>
        <source>Updating Firmware. Do not unplug the headset.</source>
        <translation>Mise à jour du micrologiciel. Ne débranchez pas le casque.</translation>
    </message>
    <message>
        <source>Update Complete. Current version %1.</source>
        <extracomment>%1 is the firmware version now installed</extracomment>
        <translation>Mise à jour terminée. Version actuelle %1.</translation>
    </message>
</context>
<context>
    <name>UpdaterPopupView</name>
    <message>
        <source>Download Failed.</source>
        <translation>Échec du téléchargement.</translation>
    </message>
    <message>
        <source>Update Failed.</source>
        <translation>Échec de la mise à jour.</translation>
    </message>
    <message>
        <source>Continue on your Device</source>
        <translation>Continuez sur votre appareil</translation>
    </message>
    <message>
        <source>Network Error.</source>
        <translation>Erreur réseau.</translation>
    </message>
    <message>
        <source>Version %1 of the Updater Software is available.
Please upgrade now</source>
        <extracomment>%1 is the offered version of the updater, e.g. 1.3.5</extracomment>
        <translation>La version %1 du logiciel de mise à jour est disponible.
Veuillez l&apos;installer maintenant</translation>
    </message>
    <message>
        <source>Unable to download the %1 firmware. Please check your internet connection and try again.</source>
        <extracomment>%1 is the headset&apos;s name</extracomment>
        <translation>Impossible de télécharger le micrologiciel du %1. Vérifiez votre connexion Internet et réessayez.</translation>
    </message>
    <message>
        <source>The firmware update for the %1 was unsuccessful. Please reconnect the headset and try again.</source>
        <extracomment>%1 is the headset&apos;s name</extracomment>
        <translation>La mise à jour du micrologiciel du %1 a échoué. Rebranchez le casque et réessayez.</translation>
    </message>
    <message>
        <source>Press and hold the %1 Button until this
message disappears.</source>
        <extracomment>%1 is the headset button&apos;s name, &quot;Phone&quot; or &quot;[-]&quot;</extracomment>
        <translation>Maintenez le bouton %1 enfoncé jusqu&apos;à ce que
ce message disparaisse.</translation>
    </message>
    <message>
        <source>[-]</source>
        <translation>[-]</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>Téléphone</translation>
    </message>
    <message>
        <source>Unable to download the updater software. Please check your internet connection and try again.</source>
        <translation>Impossible de télécharger le logiciel de mise à jour. Vérifiez votre connexion Internet et réessayez.</translation>
    </message>
    <message>
        <source>Please check your internet connection and try again.</source>
        <translation>Vérifiez votre connexion Internet et réessayez.</translation>
    </message>
    <message>
        <source>Please wait until the update is complete.</source>
        <translation>Veuillez attendre la fin de la mise à jour.</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Suivant</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Try again</source>
        <translation>Réessayer</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Installer Saved.</source>
        <translation>Programme d&apos;installation enregistré.</translation>
    </message>
    <message>
        <source>The new version of the Updater Software was saved as
%1</source>
        <extracomment>%1 is the path of the saved file</extracomment>
        <translation>La nouvelle version du logiciel de mise à jour a été enregistrée sous
%1</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Ouvrir le dossier</translation>
    </message>
</context>
<context>
    <name>UpdaterRecognitionError</name>
    <message>
        <source>Unsupported device: %1</source>
        <translation>Appareil non pris en charge : %1</translation>
    </message>
    <message>
        <source>Device not found</source>
        <translation>Appareil introuvable</translation>
    </message>
    <message>
        <source>The headset was found on %1 but cannot be opened: permission denied. The udev rule %2 lets the user logged in at this computer open it: unplug the headset and plug it in again.</source>
        <translation>Le casque a été trouvé sur %1 mais ne peut pas être ouvert : permission refusée. La règle udev %2 permet à l&apos;utilisateur connecté sur cet ordinateur de l&apos;ouvrir : débranchez le casque et rebranchez-le.</translation>
    </message>
    <message>
        <source>The headset was found on %1 but cannot be opened: permission denied. Install packaging/udev/70-halvik-headsets.rules in /etc/udev/rules.d/, then unplug the headset and plug it in again.</source>
        <translation>Le casque a été trouvé sur %1 mais ne peut pas être ouvert : permission refusée. Installez packaging/udev/70-halvik-headsets.rules dans /etc/udev/rules.d/, puis débranchez le casque et rebranchez-le.</translation>
    </message>
    <message>
        <source>Failed to read firmware version</source>
        <translation>Impossible de lire la version du micrologiciel</translation>
    </message>
    <message>
        <source>Recognition cancelled</source>
        <translation>Reconnaissance annulée</translation>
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
        <translation>Réglages de langue</translation>
    </message>
    <message>
        <source>Firmware Update</source>
        <translation>Mettre à jour</translation>
    </message>
</context>
</TS>
