#include "ui_translations.h"

#include <QCoreApplication>
#include <QTranslator>
#include <memory>

bool installUiTranslations(const QLocale& locale) {
    auto translator = std::make_unique<QTranslator>();
    // Tries every language of the locale in turn (fr_CA, then fr), as Qt's own do.
    if (!translator->load(locale, QStringLiteral("halvik"), QStringLiteral("_"),
                          QStringLiteral(":/i18n"))) {
        return false;
    }
    // The application owns it from here on.
    QTranslator* installed = translator.release();
    installed->setParent(QCoreApplication::instance());
    return QCoreApplication::installTranslator(installed);
}
