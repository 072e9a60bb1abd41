#include "ui/ui_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace {

// The application owns an installed translator from here on.
void install(std::unique_ptr<QTranslator> translator) {
    QTranslator* installed = translator.release();
    installed->setParent(QCoreApplication::instance());
    QCoreApplication::installTranslator(installed);
}

}  // namespace

bool installUiTranslations(const QLocale& locale) {
    auto translator = std::make_unique<QTranslator>();
    // Tries every language of the locale in turn (fr_CA, then fr), as Qt's own do.
    if (!translator->load(locale, QStringLiteral("halvik"), QStringLiteral("_"),
                          QStringLiteral(":/i18n"))) {
        return false;
    }
    const QLocale language(translator->language());
    install(std::move(translator));

    // Qt's own texts that reach the window (the reason of a network failure, of a file that
    // cannot be written) in the same language, where the system has Qt's translations
    // (Debian's qt6-translations-l10n). Never in a language the window itself does not speak.
    auto qt = std::make_unique<QTranslator>();
    if (qt->load(language, QStringLiteral("qt"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        install(std::move(qt));
    }
    return true;
}
