#pragma once

#include <QQuickItem>

class QTranslator;

// Loads the platform message catalogue once and looks up text identifiers.
class MTextTranslator : public QQuickItem
{
    Q_OBJECT
public:
    explicit MTextTranslator(QQuickItem *parent = nullptr);
    ~MTextTranslator() override;

    Q_INVOKABLE QString translate(const QString &textId);

    // Directory of the platform message catalogues.
    static QString catalogueDirectory();

private:
    QTranslator *m_translator;
};
