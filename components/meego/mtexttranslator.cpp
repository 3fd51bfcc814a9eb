#include "mtexttranslator.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QTranslator>

QString MTextTranslator::catalogueDirectory()
{
    return QStringLiteral("/usr/share/l10n/meegotouch/");
}

MTextTranslator::MTextTranslator(QQuickItem *parent) : QQuickItem(parent)
{
    const QString locale = QLocale::system().name();
    m_translator = new QTranslator(this);
    const QString dir = catalogueDirectory();
    const QString candidate = QStringLiteral("%1%2%3%4").arg(dir, QStringLiteral("common_"),
                                                             locale, QStringLiteral(".qm"));
    if (locale == QLatin1String("C") || !QFileInfo::exists(candidate))
        m_translator->load(dir + QStringLiteral("libmeegotouch.qm"), QString(), QString(),
                           QString());
    else
        m_translator->load(dir + QStringLiteral("common_") + locale, QString(), QString(),
                           QString());
    QCoreApplication::installTranslator(m_translator);
}

MTextTranslator::~MTextTranslator()
{
    delete m_translator;
}

QString MTextTranslator::translate(const QString &textId)
{
    const QByteArray id = textId.toLatin1();
    const QString result = qtTrId(id.constData(), -1);
    return result.left(result.indexOf(QChar(0x9c)));
}
