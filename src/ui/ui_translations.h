// The interface's texts in the person's language: the translations built into the program
// (translations/halvik_<language>.ts, compiled to :/i18n/halvik_<language>.qm) for the
// system locale. English is the source language and needs none. Qt's own texts follow in the
// same language where the system has Qt's translations.
#pragma once

#include <QLocale>

// Installs the translation for `locale` into the application, if one is built in. Returns
// whether one was found. Call after the application object exists, before loading QML.
bool installUiTranslations(const QLocale& locale = QLocale::system());
