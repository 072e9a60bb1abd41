# A speech server for Orca that speaks nowhere: each utterance becomes one line of the file
# named by HALVIK_SPEECH_LOG, and each stop of speech a line "[stop]", so a test reads what a
# person would have heard, and whether something cut it short. Orca imports it by the name
# given as speechServerFactory in user-settings.conf, from its preferences folder.
import os

from orca import speechserver


class SpeechServer(speechserver.SpeechServer):
    _active = None

    @staticmethod
    def getFactoryName():
        return "Captured speech"

    @staticmethod
    def getSpeechServers():
        return [SpeechServer.getSpeechServer()]

    @staticmethod
    def getSpeechServer(info=None):
        if SpeechServer._active is None:
            SpeechServer._active = SpeechServer()
        return SpeechServer._active

    @staticmethod
    def shutdownActiveServers():
        SpeechServer._active = None

    def __init__(self):
        super().__init__()
        self._log = open(os.environ["HALVIK_SPEECH_LOG"], "a", encoding="utf-8", buffering=1)

    def getInfo(self):
        return ["Captured speech", "halvik-capture"]

    def getVoiceFamilies(self):
        return []

    def _write(self, text):
        text = " ".join(str(text or "").split())
        if text:
            self._log.write(text + "\n")

    def speak(self, text=None, acss=None, interrupt=True):
        self._write(text)

    def speakCharacter(self, character, acss=None):
        self._write(character)

    def speakKeyEvent(self, event, acss=None):
        pass

    def sayAll(self, utteranceIterator, progressCallback):
        for context, _acss in utteranceIterator:
            self._write(context.utterance)
            progressCallback(context, speechserver.SayAllContext.COMPLETED)

    def stop(self):
        self._log.write("[stop]\n")
