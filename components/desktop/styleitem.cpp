#include "styleitem.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPixmapCache>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QtMath>

namespace {

// Widgets shared by every item of a kind: created on first use and kept for
// the life of the process, as a style may cache state keyed on them.
struct SharedWidgets
{
    QComboBox *comboBox = nullptr;
    QMainWindow *mainWindow = nullptr;
    QToolBar *toolBar = nullptr;
    QToolBar *toolButtonBar = nullptr;
    QToolButton *toolButton = nullptr;
    QTabWidget *tabWidget = nullptr;
    QFrame *frame = nullptr;
    QSlider *slider = nullptr;
    QGroupBox *groupBox = nullptr;
    QTreeView *treeView = nullptr;
    QMenu *menu = nullptr;
};

SharedWidgets &shared()
{
    static SharedWidgets s;
    return s;
}

template<typename T>
T *sharedWidget(T *&slot)
{
    if (!slot)
        slot = new T;
    return slot;
}

QTabBar *sharedTabBar()
{
    QTabWidget *tw = sharedWidget(shared().tabWidget);
    return tw->findChild<QTabBar *>();
}

QString styleName()
{
    QString name = QString::fromLatin1(qApp->style()->metaObject()->className()).toLower();
    if (name.contains(QLatin1String("oxygen")))
        return QStringLiteral("oxygen");
    if (name.startsWith(QLatin1Char('q')))
        name.remove(0, 1);
    if (name.endsWith(QLatin1String("style")))
        name.chop(5);
    return name;
}

} // namespace

QStyleItem::QStyleItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setFlag(ItemHasContents, true);
    setAntialiasing(true);
    setSmooth(true);
    const char *repainting[] = {
        SIGNAL(elementTypeChanged()), SIGNAL(textChanged()), SIGNAL(sunkenChanged()),
        SIGNAL(raisedChanged()), SIGNAL(activeChanged()), SIGNAL(selectedChanged()),
        SIGNAL(hasFocusChanged()), SIGNAL(onChanged()), SIGNAL(hoverChanged()),
        SIGNAL(horizontalChanged()), SIGNAL(minimumChanged()), SIGNAL(maximumChanged()),
        SIGNAL(valueChanged()), SIGNAL(activeControlChanged()), SIGNAL(infoChanged())};
    for (const char *sig : repainting)
        connect(this, sig, this, SLOT(updateItem()));
}

QStyleItem::~QStyleItem()
{
    delete m_styleOption;
    releaseWidget();
}

void QStyleItem::releaseWidget()
{
    if (m_styleWidget) {
        m_styleWidget->removeEventFilter(this);
        if (!m_sharedWidget)
            delete m_styleWidget;
    }
    m_styleWidget = nullptr;
    m_sharedWidget = false;
}

#define ZK_STYLE_SETTER(Name, member, type, sig)                                                  \
    void QStyleItem::Name(type v)                                                                 \
    {                                                                                             \
        if (member == v)                                                                          \
            return;                                                                               \
        member = v;                                                                               \
        emit sig();                                                                               \
    }

ZK_STYLE_SETTER(setSunken, m_sunken, bool, sunkenChanged)
ZK_STYLE_SETTER(setRaised, m_raised, bool, raisedChanged)
ZK_STYLE_SETTER(setActive, m_active, bool, activeChanged)
ZK_STYLE_SETTER(setSelected, m_selected, bool, selectedChanged)
ZK_STYLE_SETTER(setHasFocus, m_hasFocus, bool, hasFocusChanged)
ZK_STYLE_SETTER(setOn, m_on, bool, onChanged)
ZK_STYLE_SETTER(setHover, m_hover, bool, hoverChanged)
ZK_STYLE_SETTER(setHorizontal, m_horizontal, bool, horizontalChanged)
ZK_STYLE_SETTER(setMinimum, m_minimum, int, minimumChanged)
ZK_STYLE_SETTER(setMaximum, m_maximum, int, maximumChanged)
ZK_STYLE_SETTER(setValue, m_value, int, valueChanged)
ZK_STYLE_SETTER(setStep, m_step, int, stepChanged)
ZK_STYLE_SETTER(setText, m_text, const QString &, textChanged)
ZK_STYLE_SETTER(setActiveControl, m_activeControl, const QString &, activeControlChanged)
ZK_STYLE_SETTER(setInfo, m_info, const QString &, infoChanged)
ZK_STYLE_SETTER(setHint, m_hint, const QString &, hintChanged)
#undef ZK_STYLE_SETTER

void QStyleItem::setElementType(const QString &str)
{
    if (m_elementType == str)
        return;
    m_elementType = str;
    emit elementTypeChanged();

    releaseWidget();
    delete m_styleOption;
    m_styleOption = nullptr;

    SharedWidgets &s = shared();
    QWidget *widget = nullptr;
    bool isShared = true;
    Type kind = m_itemType;
    if (str == QLatin1String("button")) {
        widget = new QPushButton;
        isShared = false;
        kind = Button;
    } else if (str == QLatin1String("radiobutton")) {
        widget = new QRadioButton;
        isShared = false;
        kind = RadioButton;
    } else if (str == QLatin1String("checkbox")) {
        widget = new QCheckBox;
        isShared = false;
        kind = CheckBox;
    } else if (str == QLatin1String("combobox")) {
        widget = new QComboBox;
        isShared = false;
        kind = ComboBox;
    } else if (str == QLatin1String("comboboxitem")) {
        widget = sharedWidget(s.comboBox);
        kind = ComboBoxItem;
    } else if (str == QLatin1String("dial")) {
        kind = Dial;
    } else if (str == QLatin1String("toolbar")) {
        if (!s.toolBar) {
            s.mainWindow = sharedWidget(s.mainWindow);
            s.toolBar = new QToolBar(s.mainWindow);
        }
        widget = s.toolBar;
        kind = ToolBar;
    } else if (str == QLatin1String("toolbutton")) {
        if (styleName() != QLatin1String("oxygen") || s.toolButton) {
            if (!s.toolButton) {
                s.toolButtonBar = new QToolBar;
                s.toolButton = new QToolButton(s.toolButtonBar);
            }
            widget = s.toolButton;
        }
        kind = ToolButton;
    } else if (str == QLatin1String("tab")) {
        widget = sharedTabBar();
        kind = Tab;
    } else if (str == QLatin1String("tabframe")) {
        widget = sharedWidget(s.tabWidget);
        kind = TabFrame;
    } else if (str == QLatin1String("frame")) {
        widget = sharedWidget(s.frame);
        kind = Frame;
    } else if (str == QLatin1String("focusframe")) {
        kind = FocusFrame;
    } else if (str == QLatin1String("spinbox")) {
        kind = SpinBox;
    } else if (str == QLatin1String("slider")) {
        widget = sharedWidget(s.slider);
        kind = Slider;
    } else if (str == QLatin1String("scrollbar")) {
        widget = new QScrollBar;
        isShared = false;
        kind = ScrollBar;
    } else if (str == QLatin1String("progressbar")) {
        widget = new QProgressBar;
        isShared = false;
        kind = ProgressBar;
    } else if (str == QLatin1String("edit")) {
        widget = new QLineEdit;
        isShared = false;
        kind = Edit;
    } else if (str == QLatin1String("groupbox")) {
        widget = sharedWidget(s.groupBox);
        kind = GroupBox;
    } else if (str == QLatin1String("header")) {
        QTreeView *tv = sharedWidget(s.treeView);
        tv->setAttribute(Qt::WA_MacMiniSize);
        widget = tv->header();
        if (styleName() == QLatin1String("mac")) {
            QFont f = widget->font();
            f.setPointSize(11);
            widget->setFont(f);
        }
        kind = Header;
    } else if (str == QLatin1String("item") || str == QLatin1String("itemrow")) {
        QTreeView *tv = sharedWidget(s.treeView);
        tv->setAttribute(Qt::WA_MacMiniSize);
        widget = tv;
        kind = str == QLatin1String("item") ? Item : ItemRow;
    } else if (str == QLatin1String("splitter")) {
        kind = Splitter;
    } else if (str == QLatin1String("menu")) {
        widget = sharedWidget(s.menu);
        kind = Menu;
    } else if (str == QLatin1String("menuitem")) {
        widget = sharedWidget(s.menu);
        kind = MenuItem;
    } else if (str == QLatin1String("widget")) {
        kind = Widget;
    } else if (str == QLatin1String("scrollareacorner")) {
        kind = ScrollAreaCorner;
    }
    m_itemType = kind;
    m_styleWidget = widget;
    m_sharedWidget = widget && isShared;

    if (m_styleWidget) {
        m_styleWidget->installEventFilter(this);
        m_styleWidget->setAttribute(Qt::WA_QuitOnClose, false);
        m_styleWidget->setAttribute(Qt::WA_LayoutUsesWidgetRect);
        m_styleWidget->setAttribute(Qt::WA_DontShowOnScreen);
        m_styleWidget->setVisible(!m_sharedWidget);
    }
}

bool QStyleItem::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint) {
        update();
        return true;
    }
    return QQuickPaintedItem::eventFilter(watched, event);
}

QString QStyleItem::style() const
{
    return styleName();
}

void QStyleItem::buildStyleOption()
{
    if (m_styleOption) {
        m_styleOption->state = QStyle::State_None;
    } else {
        switch (m_itemType) {
        case Button: case RadioButton: case CheckBox:
            m_styleOption = new QStyleOptionButton; break;
        case ComboBox: m_styleOption = new QStyleOptionComboBox; break;
        case ComboBoxItem: case Menu: case MenuItem:
            m_styleOption = new QStyleOptionMenuItem; break;
        case Dial: case Slider: case ScrollBar:
            m_styleOption = new QStyleOptionSlider; break;
        case ToolBar: m_styleOption = new QStyleOptionToolBar; break;
        case ToolButton: m_styleOption = new QStyleOptionToolButton; break;
        case Tab: m_styleOption = new QStyleOptionTab; break;
        case TabFrame: m_styleOption = new QStyleOptionTabWidgetFrame; break;
        case Frame: case Edit: m_styleOption = new QStyleOptionFrame; break;
        case SpinBox: m_styleOption = new QStyleOptionSpinBox; break;
        case ProgressBar: m_styleOption = new QStyleOptionProgressBar; break;
        case GroupBox: m_styleOption = new QStyleOptionGroupBox; break;
        case Header: m_styleOption = new QStyleOptionHeader; break;
        case Item: case ItemRow: m_styleOption = new QStyleOptionViewItem; break;
        default: m_styleOption = new QStyleOption(1, QStyleOption::SO_Default); break;
        }
    }

    const int w = int(width());
    const int h = int(height());
    QWidget *widget = m_styleWidget;

    switch (m_itemType) {
    case Button: {
        auto *opt = static_cast<QStyleOptionButton *>(m_styleOption);
        opt->text = m_text;
        opt->features = m_activeControl == QLatin1String("default")
                            ? QStyleOptionButton::DefaultButton
                            : QStyleOptionButton::None;
        break;
    }
    case RadioButton:
    case CheckBox: {
        auto *opt = static_cast<QStyleOptionButton *>(m_styleOption);
        if (!m_on)
            opt->state |= QStyle::State_Off;
        opt->text = m_text;
        break;
    }
    case ComboBox:
        static_cast<QStyleOptionComboBox *>(m_styleOption)->currentText = m_text;
        break;
    case ComboBoxItem:
    case MenuItem: {
        auto *opt = static_cast<QStyleOptionMenuItem *>(m_styleOption);
        opt->checked = false;
        opt->text = m_text;
        if (widget)
            opt->palette = widget->palette();
        break;
    }
    case Dial:
    case Slider: {
        auto *opt = static_cast<QStyleOptionSlider *>(m_styleOption);
        opt->minimum = m_minimum;
        opt->maximum = m_maximum;
        opt->sliderPosition = m_value;
        opt->singleStep = m_step;
        if (m_step != 0) {
            const int n = (m_maximum - m_minimum) / m_step;
            if (n == 0)
                opt->tickInterval = m_step;
            else if (width() / n < 5)
                opt->tickInterval = m_step * qFloor(5.0 * n / width() + 0.5 + 0.5);
            else
                opt->tickInterval = m_step;
        } else {
            opt->tickInterval = m_maximum == m_minimum ? 0 : 1200 / (m_maximum - m_minimum);
        }
        opt->sliderValue = (styleName() == QLatin1String("oxygen")
                            && m_elementType == QLatin1String("dial"))
                               ? m_maximum - m_value
                               : m_value;
        opt->subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
        if (m_activeControl == QLatin1String("below"))
            opt->tickPosition = QSlider::TicksBelow;
        else if (m_activeControl == QLatin1String("above"))
            opt->tickPosition = QSlider::TicksAbove;
        else
            opt->tickPosition = QSlider::NoTicks;
        if (opt->tickPosition != QSlider::NoTicks)
            opt->subControls |= QStyle::SC_SliderTickmarks;
        opt->activeSubControls = QStyle::SC_None;
        break;
    }
    case ToolButton: {
        auto *opt = static_cast<QStyleOptionToolButton *>(m_styleOption);
        opt->subControls = QStyle::SC_ToolButton;
        opt->activeSubControls = QStyle::SC_ToolButton;
        opt->state |= QStyle::State_AutoRaise;
        break;
    }
    case Tab: {
        auto *opt = static_cast<QStyleOptionTab *>(m_styleOption);
        opt->text = m_text;
        opt->shape = m_info == QLatin1String("South") ? QTabBar::RoundedSouth : QTabBar::RoundedNorth;
        if (m_activeControl == QLatin1String("beginning"))
            opt->position = QStyleOptionTab::Beginning;
        else if (m_activeControl == QLatin1String("end"))
            opt->position = QStyleOptionTab::End;
        else if (m_activeControl == QLatin1String("only"))
            opt->position = QStyleOptionTab::OnlyOneTab;
        else
            opt->position = QStyleOptionTab::Middle;
        break;
    }
    case TabFrame: {
        auto *opt = static_cast<QStyleOptionTabWidgetFrame *>(m_styleOption);
        opt->shape = m_info == QLatin1String("South") ? QTabBar::RoundedSouth : QTabBar::RoundedNorth;
        if (m_minimum)
            opt->selectedTabRect = QRect(m_value, 0, m_minimum, h);
        opt->tabBarSize = QSize(m_minimum, h);
        opt->leftCornerWidgetSize = QSize(m_value, 0);
        break;
    }
    case Frame: {
        auto *opt = static_cast<QStyleOptionFrame *>(m_styleOption);
        opt->frameShape = QFrame::StyledPanel;
        opt->lineWidth = 1;
        opt->midLineWidth = 1;
        break;
    }
    case Edit:
        static_cast<QStyleOptionFrame *>(m_styleOption)->lineWidth = 1;
        break;
    case SpinBox: {
        auto *opt = static_cast<QStyleOptionSpinBox *>(m_styleOption);
        opt->frame = true;
        opt->subControls = QStyle::SC_All;
        if (m_value & 0x1)
            opt->activeSubControls = QStyle::SC_SpinBoxUp;
        else if (m_value & (1 << 1))
            opt->activeSubControls = QStyle::SC_SpinBoxDown;
        opt->stepEnabled = QAbstractSpinBox::StepNone;
        if (m_value & (1 << 2))
            opt->stepEnabled |= QAbstractSpinBox::StepUpEnabled;
        if (m_value & (1 << 3))
            opt->stepEnabled |= QAbstractSpinBox::StepDownEnabled;
        break;
    }
    case ScrollBar: {
        auto *opt = static_cast<QStyleOptionSlider *>(m_styleOption);
        opt->minimum = m_minimum;
        opt->maximum = m_maximum;
        opt->pageStep = m_horizontal ? w : h;
        opt->orientation = m_horizontal ? Qt::Horizontal : Qt::Vertical;
        opt->sliderPosition = m_value;
        opt->sliderValue = m_value;
        if (m_activeControl == QLatin1String("up"))
            opt->activeSubControls = QStyle::SC_ScrollBarSubLine;
        else if (m_activeControl == QLatin1String("down"))
            opt->activeSubControls = QStyle::SC_ScrollBarAddLine;
        else
            opt->activeSubControls = QStyle::SC_ScrollBarSlider;
        opt->subControls = QStyle::SC_All;
        if (auto *bar = qobject_cast<QScrollBar *>(widget)) {
            bar->setMaximum(m_maximum);
            bar->setMinimum(m_minimum);
            bar->setValue(m_value);
        }
        break;
    }
    case ProgressBar: {
        if (auto *bar = qobject_cast<QProgressBar *>(widget)) {
            bar->setMaximum(m_maximum);
            bar->setMinimum(m_minimum);
            if (m_maximum != m_minimum)
                bar->setValue(1);
        }
        auto *opt = static_cast<QStyleOptionProgressBar *>(m_styleOption);
        opt->orientation = m_horizontal ? Qt::Horizontal : Qt::Vertical;
        opt->minimum = m_minimum;
        opt->maximum = m_maximum;
        opt->progress = m_value;
        break;
    }
    case GroupBox: {
        auto *opt = static_cast<QStyleOptionGroupBox *>(m_styleOption);
        opt->text = m_text;
        opt->lineWidth = 1;
        opt->subControls = QStyle::SC_GroupBoxLabel;
        if (m_sunken)
            opt->subControls |= QStyle::SC_GroupBoxFrame;
        else
            opt->features |= QStyleOptionFrame::Flat;
        if (m_activeControl == QLatin1String("checkbox"))
            opt->subControls |= QStyle::SC_GroupBoxCheckBox;
        if (auto *box = qobject_cast<QGroupBox *>(widget)) {
            box->setTitle(m_text);
            box->setCheckable(opt->subControls & QStyle::SC_GroupBoxCheckBox);
        }
        break;
    }
    case Header: {
        auto *opt = static_cast<QStyleOptionHeader *>(m_styleOption);
        opt->text = m_text;
        if (m_activeControl == QLatin1String("down"))
            opt->sortIndicator = QStyleOptionHeader::SortDown;
        else if (m_activeControl == QLatin1String("up"))
            opt->sortIndicator = QStyleOptionHeader::SortUp;
        else
            opt->sortIndicator = QStyleOptionHeader::None;
        if (m_activeControl == QLatin1String("beginning"))
            opt->position = QStyleOptionHeader::Beginning;
        else if (m_activeControl == QLatin1String("end"))
            opt->position = QStyleOptionHeader::End;
        else if (m_activeControl == QLatin1String("only"))
            opt->position = QStyleOptionHeader::OnlyOneSection;
        else
            opt->position = QStyleOptionHeader::Middle;
        break;
    }
    case Item: {
        auto *opt = static_cast<QStyleOptionViewItem *>(m_styleOption);
        opt->features = QStyleOptionViewItem::HasDisplay;
        opt->textElideMode = Qt::ElideRight;
        opt->text = m_text;
        opt->palette.setBrush(QPalette::All, QPalette::Base, Qt::NoBrush);
        break;
    }
    case ItemRow: {
        auto *opt = static_cast<QStyleOptionViewItem *>(m_styleOption);
        opt->features = m_activeControl == QLatin1String("alternate")
                            ? QStyleOptionViewItem::Alternate
                            : QStyleOptionViewItem::None;
        break;
    }
    default:
        break;
    }

    m_styleOption->rect = QRect(m_paintMargins, m_paintMargins,
                                int(width() - 2 * m_paintMargins),
                                int(height() - 2 * m_paintMargins));
    QStyle::State &st = m_styleOption->state;
    auto flag = [&st](QStyle::StateFlag f, bool on) {
        if (on)
            st |= f;
        else
            st &= ~f;
    };
    flag(QStyle::State_Enabled, isEnabled());
    flag(QStyle::State_Active, m_active);
    flag(QStyle::State_Sunken, m_sunken);
    flag(QStyle::State_Raised, m_raised);
    flag(QStyle::State_Selected, m_selected);
    flag(QStyle::State_HasFocus, m_hasFocus);
    flag(QStyle::State_On, m_on);
    flag(QStyle::State_MouseOver, m_hover);
    flag(QStyle::State_Horizontal, m_horizontal);

    if (widget) {
        widget->ensurePolished();
        if (m_itemType == Tab && styleName() != QLatin1String("mac")) {
            widget->setGeometry(0, 0, w, h);
            if (m_activeControl != QLatin1String("beginning"))
                m_styleOption->rect.translate(1, 0);
            if (m_activeControl != QLatin1String("end"))
                widget->resize(200, h);
        } else {
            widget->resize(w, h);
        }
        widget->setEnabled(isEnabled());
        m_styleOption->fontMetrics = widget->fontMetrics();
        if (!m_styleOption->palette.resolve())
            m_styleOption->palette = widget->palette();
        if (m_hint.contains(QLatin1String("mac.mini")))
            widget->setAttribute(Qt::WA_MacMiniSize);
        else if (m_hint.contains(QLatin1String("mac.small")))
            widget->setAttribute(Qt::WA_MacSmallSize);
    }
}

void QStyleItem::paint(QPainter *painter)
{
    if (width() < 1 || height() < 1)
        return;
    buildStyleOption();
    QStyle *style = qApp->style();
    QWidget *widget = m_styleWidget;

    painter->save();
    if (widget) {
        painter->setFont(widget->font());
        if (m_itemType == Tab || m_itemType == TabFrame)
            painter->translate(m_paintMargins - m_styleOption->rect.left(), 0);
    }

    switch (m_itemType) {
    case Button:
        style->drawControl(QStyle::CE_PushButton, m_styleOption, painter, widget);
        break;
    case RadioButton:
        style->drawControl(QStyle::CE_RadioButton, m_styleOption, painter, widget);
        break;
    case CheckBox:
        style->drawControl(QStyle::CE_CheckBox, m_styleOption, painter, widget);
        break;
    case ComboBox:
        style->drawComplexControl(QStyle::CC_ComboBox,
                                  static_cast<QStyleOptionComplex *>(m_styleOption), painter, widget);
        style->drawControl(QStyle::CE_ComboBoxLabel, m_styleOption, painter, widget);
        break;
    case ComboBoxItem:
    case MenuItem:
        style->drawControl(QStyle::CE_MenuItem, m_styleOption, painter, widget);
        break;
    case Dial:
        style->drawComplexControl(QStyle::CC_Dial,
                                  static_cast<QStyleOptionComplex *>(m_styleOption), painter, widget);
        break;
    case ToolBar:
        style->drawControl(QStyle::CE_ToolBar, m_styleOption, painter, widget);
        break;
    case ToolButton:
        style->drawComplexControl(QStyle::CC_ToolButton,
                                  static_cast<QStyleOptionComplex *>(m_styleOption), painter, widget);
        break;
    case Tab:
        style->drawControl(QStyle::CE_TabBarTab, m_styleOption, painter, widget);
        break;
    case TabFrame:
        style->drawPrimitive(QStyle::PE_FrameTabWidget, m_styleOption, painter, widget);
        break;
    case Frame:
        style->drawControl(QStyle::CE_ShapedFrame, m_styleOption, painter, widget);
        break;
    case FocusFrame:
        style->drawControl(QStyle::CE_FocusFrame, m_styleOption, painter, widget);
        break;
    case SpinBox:
        style->drawComplexControl(QStyle::CC_SpinBox,
                                  static_cast<QStyleOptionComplex *>(m_styleOption), painter, widget);
        break;
    case Slider:
        style->drawComplexControl(QStyle::CC_Slider,
                                  static_cast<QStyleOptionComplex *>(m_styleOption), painter, widget);
        break;
    case ScrollBar:
        style->drawComplexControl(QStyle::CC_ScrollBar,
                                  static_cast<QStyleOptionComplex *>(m_styleOption), painter, widget);
        break;
    case ProgressBar:
        style->drawControl(QStyle::CE_ProgressBar, m_styleOption, painter, widget);
        break;
    case Edit:
        style->drawPrimitive(QStyle::PE_PanelLineEdit, m_styleOption, painter, widget);
        break;
    case GroupBox:
        style->drawComplexControl(QStyle::CC_GroupBox,
                                  static_cast<QStyleOptionComplex *>(m_styleOption), painter, widget);
        break;
    case Header:
        if (widget)
            widget->resize(m_styleOption->rect.size());
        style->drawControl(QStyle::CE_Header, m_styleOption, painter, widget);
        break;
    case Item:
        style->drawControl(QStyle::CE_ItemViewItem, m_styleOption, painter, widget);
        break;
    case ItemRow: {
        const QString key = QStringLiteral("itemrow") + QString::number(m_styleOption->state, 16)
                            + m_activeControl;
        QPixmap pixmap;
        if (!QPixmapCache::find(key, &pixmap) || pixmap.width() < width()
            || pixmap.height() != height()) {
            pixmap = QPixmap(int(width()), int(height()));
            pixmap.fill(Qt::transparent);
            QPainter pixpainter(&pixmap);
            style->drawPrimitive(QStyle::PE_PanelItemViewRow, m_styleOption, &pixpainter, widget);
            if (!style->styleHint(QStyle::SH_ItemView_ShowDecorationSelected) && m_selected)
                pixpainter.fillRect(m_styleOption->rect,
                                    m_styleOption->palette.highlight());
            QPixmapCache::insert(key, pixmap);
        }
        painter->drawPixmap(0, 0, pixmap);
        break;
    }
    case Splitter:
        painter->fillRect(QRectF(0, 0, width(), height()),
                          m_styleOption->palette.dark().color());
        break;
    case Menu: {
        if (auto *menu = qobject_cast<QMenu *>(widget))
            m_styleOption->palette = menu->palette();
        QStyleHintReturnMask val;
        style->styleHint(QStyle::SH_Menu_Mask, m_styleOption, widget, &val);
        painter->save();
        painter->setClipRegion(val.region);
        painter->fillRect(m_styleOption->rect, m_styleOption->palette.window());
        painter->restore();
        style->drawPrimitive(QStyle::PE_PanelMenu, m_styleOption, painter, widget);
        QStyleOptionFrame frame;
        frame.lineWidth = style->pixelMetric(QStyle::PM_MenuPanelWidth);
        frame.midLineWidth = 0;
        frame.rect = m_styleOption->rect;
        style->drawPrimitive(QStyle::PE_FrameMenu, &frame, painter, widget);
        break;
    }
    case Widget:
        style->drawPrimitive(QStyle::PE_Widget, m_styleOption, painter, widget);
        break;
    case ScrollAreaCorner:
        style->drawPrimitive(QStyle::PE_PanelScrollAreaCorner, m_styleOption, painter, widget);
        break;
    case Undefined:
        break;
    }
    painter->restore();
}

int QStyleItem::pixelMetric(const QString &name)
{
    QStyle *s = qApp->style();
    QWidget *w = m_styleWidget;
    if (name == QLatin1String("scrollbarExtent"))
        return s->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w);
    if (name == QLatin1String("defaultframewidth"))
        return s->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
    if (name == QLatin1String("taboverlap"))
        return s->pixelMetric(QStyle::PM_TabBarTabOverlap, nullptr, w);
    if (name == QLatin1String("tabbaseoverlap"))
        return s->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, w) + 1;
    if (name == QLatin1String("tabhspace"))
        return s->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, w);
    if (name == QLatin1String("tabvspace"))
        return s->pixelMetric(QStyle::PM_TabBarTabVSpace, nullptr, w);
    if (name == QLatin1String("tabbaseheight"))
        return s->pixelMetric(QStyle::PM_TabBarBaseHeight, nullptr, w);
    if (name == QLatin1String("tabvshift"))
        return s->pixelMetric(QStyle::PM_TabBarTabShiftVertical, nullptr, w);
    if (name == QLatin1String("menuhmargin"))
        return s->pixelMetric(QStyle::PM_MenuHMargin, nullptr, w);
    if (name == QLatin1String("menuvmargin"))
        return s->pixelMetric(QStyle::PM_MenuVMargin, nullptr, w);
    if (name == QLatin1String("menupanelwidth"))
        return s->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, w);
    if (name == QLatin1String("splitterwidth"))
        return 1;
    if (name == QLatin1String("scrollbarspacing"))
        return qAbs(s->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, w));
    return 0;
}

QVariant QStyleItem::styleHint(const QString &name)
{
    buildStyleOption();
    QStyle *s = qApp->style();
    if (name == QLatin1String("comboboxpopup"))
        return s->styleHint(QStyle::SH_ComboBox_Popup, m_styleOption, m_styleWidget);
    if (name == QLatin1String("highlightedTextColor") || name == QLatin1String("textColor")) {
        const QPalette::ColorRole role = name == QLatin1String("textColor")
                                             ? QPalette::Text
                                             : QPalette::HighlightedText;
        const QPalette pal = m_styleWidget ? m_styleWidget->palette() : qApp->palette();
        return pal.color(role).name();
    }
    if (name == QLatin1String("focuswidget"))
        return s->styleHint(QStyle::SH_FocusFrame_AboveWidget);
    if (name == QLatin1String("tabbaralignment"))
        return s->styleHint(QStyle::SH_TabBar_Alignment) == Qt::AlignCenter
                   ? QStringLiteral("center")
                   : QStringLiteral("left");
    if (name == QLatin1String("framearoundcontents"))
        return s->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents);
    if (name == QLatin1String("scrollToClickPosition"))
        return s->styleHint(QStyle::SH_ScrollBar_LeftClickAbsolutePosition);
    return 0;
}

QSize QStyleItem::sizeFromContents(int width, int height)
{
    buildStyleOption();
    QStyle::ContentsType type;
    switch (m_itemType) {
    case Button: type = QStyle::CT_PushButton; break;
    case CheckBox: type = QStyle::CT_CheckBox; break;
    case ComboBox: type = QStyle::CT_ComboBox; break;
    case ToolButton: type = QStyle::CT_ToolButton; break;
    case Tab: type = QStyle::CT_TabBarTab; break;
    case SpinBox: type = QStyle::CT_SpinBox; break;
    case Slider: type = QStyle::CT_Slider; break;
    case ProgressBar: type = QStyle::CT_ProgressBar; break;
    case Edit: type = QStyle::CT_LineEdit; break;
    case GroupBox: type = QStyle::CT_GroupBox; break;
    case Header: type = QStyle::CT_HeaderSection; break;
    case Item: case ItemRow: type = QStyle::CT_ItemViewItem; break;
    default: return QSize(-1, -1);
    }
    return qApp->style()->sizeFromContents(type, m_styleOption, QSize(width, height), m_styleWidget);
}

QString QStyleItem::hitTest(int px, int py)
{
    buildStyleOption();
    QStyle *s = qApp->style();
    const QPoint pt(px, py);
    auto *complex = static_cast<QStyleOptionComplex *>(m_styleOption);
    switch (m_itemType) {
    case SpinBox:
        switch (s->hitTestComplexControl(QStyle::CC_SpinBox, complex, pt, nullptr)) {
        case QStyle::SC_SpinBoxUp: return QStringLiteral("up");
        case QStyle::SC_SpinBoxDown: return QStringLiteral("down");
        default: break;
        }
        break;
    case Slider:
        if (s->hitTestComplexControl(QStyle::CC_Slider, complex, pt, nullptr)
            == QStyle::SC_SliderHandle)
            return QStringLiteral("handle");
        break;
    case ScrollBar:
        switch (s->hitTestComplexControl(QStyle::CC_ScrollBar, complex, pt, nullptr)) {
        case QStyle::SC_ScrollBarAddLine: return QStringLiteral("down");
        case QStyle::SC_ScrollBarSubLine: return QStringLiteral("up");
        case QStyle::SC_ScrollBarAddPage: return QStringLiteral("downPage");
        case QStyle::SC_ScrollBarSubPage: return QStringLiteral("upPage");
        case QStyle::SC_ScrollBarSlider: return QStringLiteral("handle");
        default: break;
        }
        break;
    default:
        break;
    }
    return QStringLiteral("none");
}

QRect QStyleItem::subControlRect(const QString &name)
{
    buildStyleOption();
    QStyle *s = qApp->style();
    auto *complex = static_cast<QStyleOptionComplex *>(m_styleOption);
    QStyle::ComplexControl control;
    QStyle::SubControl sub = QStyle::SC_None;
    switch (m_itemType) {
    case SpinBox:
        control = QStyle::CC_SpinBox;
        if (name == QLatin1String("down"))
            sub = QStyle::SC_SpinBoxDown;
        else if (name == QLatin1String("up"))
            sub = QStyle::SC_SpinBoxUp;
        else if (name == QLatin1String("edit"))
            sub = QStyle::SC_SpinBoxEditField;
        break;
    case Slider:
        control = QStyle::CC_Slider;
        if (name == QLatin1String("handle"))
            sub = QStyle::SC_SliderHandle;
        else if (name == QLatin1String("groove"))
            sub = QStyle::SC_SliderGroove;
        break;
    case ScrollBar:
        control = QStyle::CC_ScrollBar;
        if (name == QLatin1String("groove"))
            sub = QStyle::SC_ScrollBarGroove;
        else if (name == QLatin1String("handle") || name == QLatin1String("slider"))
            sub = QStyle::SC_ScrollBarSlider;
        else if (name == QLatin1String("add"))
            sub = QStyle::SC_ScrollBarAddPage;
        else if (name == QLatin1String("sub"))
            sub = QStyle::SC_ScrollBarSubPage;
        break;
    default:
        return QRect();
    }
    return s->subControlRect(control, complex, sub, nullptr);
}

QFont QStyleItem::currentFont() const
{
    return m_styleWidget ? m_styleWidget->font() : qApp->font();
}

int QStyleItem::textWidth(const QString &text)
{
    return QFontMetrics(currentFont()).boundingRect(text).width();
}

int QStyleItem::fontHeight() const
{
    return QFontMetrics(currentFont()).height();
}

QString QStyleItem::fontFamily() const
{
    return currentFont().family();
}

double QStyleItem::fontPointSize() const
{
    return currentFont().pointSizeF();
}

void QStyleItem::showToolTip(const QString &str)
{
    QPoint global(0, 0);
    if (window())
        global = mapToGlobal(QPointF(width() - 20, 0)).toPoint();
    QToolTip::showText(global, str);
}
