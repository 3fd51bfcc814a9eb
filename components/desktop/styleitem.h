#ifndef ZK_STYLEITEM_H
#define ZK_STYLEITEM_H

#include <QQuickPaintedItem>
#include <QRect>
#include <QSize>
#include <QVariant>

class QStyleOption;
class QWidget;

// Draws one control with the application's QStyle. Styles look at the
// widget they are handed, so a hidden widget of the matching kind is kept
// as the style's context; it is never shown on screen.
class QStyleItem : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(bool sunken READ sunken WRITE setSunken NOTIFY sunkenChanged)
    Q_PROPERTY(bool raised READ raised WRITE setRaised NOTIFY raisedChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(bool hasFocus READ hasFocus WRITE setHasFocus NOTIFY hasFocusChanged)
    Q_PROPERTY(bool on READ on WRITE setOn NOTIFY onChanged)
    Q_PROPERTY(bool hover READ hover WRITE setHover NOTIFY hoverChanged)
    Q_PROPERTY(bool horizontal READ horizontal WRITE setHorizontal NOTIFY horizontalChanged)
    Q_PROPERTY(QString elementType READ elementType WRITE setElementType NOTIFY elementTypeChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString activeControl READ activeControl WRITE setActiveControl NOTIFY activeControlChanged)
    Q_PROPERTY(QString info READ info WRITE setInfo NOTIFY infoChanged)
    Q_PROPERTY(QString style READ style NOTIFY styleChanged)
    Q_PROPERTY(QString hint READ hint WRITE setHint NOTIFY hintChanged)
    Q_PROPERTY(int minimum READ minimum WRITE setMinimum NOTIFY minimumChanged)
    Q_PROPERTY(int maximum READ maximum WRITE setMaximum NOTIFY maximumChanged)
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(int step READ step WRITE setStep NOTIFY stepChanged)
    Q_PROPERTY(int paintMargins READ paintMargins WRITE setPaintMargins NOTIFY paintMarginsChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily)
    Q_PROPERTY(double fontPointSize READ fontPointSize)
    Q_PROPERTY(int fontHeight READ fontHeight NOTIFY fontHeightChanged)

public:
    enum Type {
        Undefined, Button, RadioButton, CheckBox, ComboBox, ComboBoxItem, Dial, ToolBar,
        ToolButton, Tab, TabFrame, Frame, FocusFrame, SpinBox, Slider, ScrollBar,
        ProgressBar, Edit, GroupBox, Header, Item, ItemRow, Splitter, Menu, MenuItem,
        Widget, ScrollAreaCorner
    };

    explicit QStyleItem(QQuickItem *parent = nullptr);
    ~QStyleItem() override;

    void paint(QPainter *painter) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    virtual void buildStyleOption();

    bool sunken() const { return m_sunken; }
    bool raised() const { return m_raised; }
    bool active() const { return m_active; }
    bool selected() const { return m_selected; }
    bool hasFocus() const { return m_hasFocus; }
    bool on() const { return m_on; }
    bool hover() const { return m_hover; }
    bool horizontal() const { return m_horizontal; }
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    int step() const { return m_step; }
    int value() const { return m_value; }
    int paintMargins() const { return m_paintMargins; }
    QString elementType() const { return m_elementType; }
    QString text() const { return m_text; }
    QString activeControl() const { return m_activeControl; }
    QString info() const { return m_info; }
    QString hint() const { return m_hint; }
    QString style() const;
    QString fontFamily() const;
    double fontPointSize() const;
    int fontHeight() const;

    void setSunken(bool v);
    void setRaised(bool v);
    void setActive(bool v);
    void setSelected(bool v);
    void setHasFocus(bool v);
    void setOn(bool v);
    void setHover(bool v);
    void setHorizontal(bool v);
    void setMinimum(int v);
    void setMaximum(int v);
    void setValue(int v);
    void setStep(int v);
    void setPaintMargins(int v) { m_paintMargins = v; }
    void setElementType(const QString &str);
    void setText(const QString &v);
    void setActiveControl(const QString &v);
    void setInfo(const QString &v);
    void setHint(const QString &v);

    // Inspection for tests and for subclasses.
    QWidget *styleWidget() const { return m_styleWidget; }
    QStyleOption *styleOption() const { return m_styleOption; }
    Type elementKind() const { return m_itemType; }

public Q_SLOTS:
    int pixelMetric(const QString &);
    QVariant styleHint(const QString &);
    QSize sizeFromContents(int width, int height);
    void updateItem() { update(); }
    QString hitTest(int x, int y);
    QRect subControlRect(const QString &subcontrolString);
    void showToolTip(const QString &str);
    int textWidth(const QString &);

Q_SIGNALS:
    void elementTypeChanged();
    void textChanged();
    void sunkenChanged();
    void raisedChanged();
    void activeChanged();
    void selectedChanged();
    void hasFocusChanged();
    void onChanged();
    void hoverChanged();
    void horizontalChanged();
    void minimumChanged();
    void maximumChanged();
    void stepChanged();
    void valueChanged();
    void activeControlChanged();
    void infoChanged();
    void styleChanged();
    void paintMarginsChanged();
    void hintChanged();
    void fontHeightChanged();

private:
    void releaseWidget();
    QFont currentFont() const;

    QWidget *m_styleWidget = nullptr;
    QStyleOption *m_styleOption = nullptr;
    Type m_itemType = Undefined;
    QString m_elementType;
    QString m_text;
    QString m_activeControl;
    QString m_info;
    QString m_hint;
    bool m_sunken = false;
    bool m_raised = false;
    bool m_active = true;
    bool m_selected = false;
    bool m_hasFocus = false;
    bool m_on = false;
    bool m_hover = false;
    bool m_horizontal = true;
    bool m_sharedWidget = false;
    int m_minimum = 0;
    int m_maximum = 100;
    int m_value = 0;
    int m_step = 0;
    int m_paintMargins = 0;
};

#endif
