/*
 * Lays out the tool strip and client area of the derived windows and routes their keys. The filter
 * installed on qApp sees key presses across the application; eventFilter picks the delivery meant
 * for this window's focused control and offers it to FormKeyPress, whose base answer is
 * RegraEnter. While that runs, m_keyTarget tells ActiveControl which control the key is for.
 */
#include "forms/TCF_Global_Form7.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Climbs from the control to its window, so a cell editor, a child of the grid's viewport, finds
// its grid too.
QTableView* gridOf(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* grid = qobject_cast<QTableView*>(w))
            return grid;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

void nextColumn(QTableView* grid)
{
    QAbstractItemModel* model = grid->model();
    if (!model || model->columnCount() == 0)
        return;
    const QHeaderView* header = grid->horizontalHeader();
    QModelIndex current = grid->currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    // Also covers an empty grid: row 0 is not below a row count of 0.
    if (row >= model->rowCount())
        return;
    const int count = header->count();
    // Steps go by visual position, as columns may have been moved. With 4 columns and the last one
    // current, start is 3 and step 1 gives (3 + 1) % 4 = 0, the first. With no current cell start
    // is -1, so step 1 gives 0 as well. From a current cell the final step comes back to it, so a
    // lone visible column keeps the cell.
    const int start = current.isValid() ? header->visualIndex(current.column()) : -1;
    for (int step = 1; step <= count; ++step) {
        const int logical = header->logicalIndex((start + step) % count);
        if (!header->isSectionHidden(logical)) {
            grid->setCurrentIndex(model->index(row, logical));
            return;
        }
    }
}
} // namespace

TCF_Global_Form7::TCF_Global_Form7(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CF_Global_Form7"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel_ToolBar = new QFrame(this);
    Panel_ToolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
    // Holds the three parts below: 5 + 30 + 2 = 37.
    Panel_ToolBar->setFixedHeight(37);
    Panel_ToolBar->setAutoFillBackground(true);
    QPalette white = Panel_ToolBar->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel_ToolBar->setPalette(white);
    auto* strip = new QVBoxLayout(Panel_ToolBar);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);

    Panel_TopToolBar = new QFrame(Panel_ToolBar);
    Panel_TopToolBar->setObjectName(QStringLiteral("Panel_TopToolBar"));
    Panel_TopToolBar->setFixedHeight(5);
    strip->addWidget(Panel_TopToolBar);

    ToolBar1 = new QToolBar(Panel_ToolBar);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setFixedHeight(30);
    strip->addWidget(ToolBar1);

    Bevel_Panel = new QFrame(Panel_ToolBar);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
    Bevel_Panel->setFixedHeight(2);
    strip->addWidget(Bevel_Panel);

    layout->addWidget(Panel_ToolBar);
    m_clientArea = new QWidget(this);
    m_clientArea->setObjectName(QStringLiteral("clientArea"));
    layout->addWidget(m_clientArea, 1);

    // Key preview: the application-wide filter sees a key before the focused control does.
    qApp->installEventFilter(this);
}

TCF_Global_Form7::~TCF_Global_Form7()
{
    // qApp is null once the application object is gone.
    if (qApp)
        qApp->removeEventFilter(this);
}

bool TCF_Global_Form7::RegraEnter(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    QWidget* focus = ActiveControl();
    if (!focus)
        return false;
    if (QTableView* grid = gridOf(focus)) {
        nextColumn(grid);
        return false;
    }
    focusNextChild();
    return true;
}

bool TCF_Global_Form7::FormKeyPress(QKeyEvent* event)
{
    return RegraEnter(event);
}

bool TCF_Global_Form7::eventFilter(QObject* watched, QEvent* event)
{
    // Keys reach the native window object first; that is no widget and is passed by, and the test
    // also makes the cast below valid.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        // Only the first delivery, to the focused control: a key passed on to its parents
        // comes through here again.
        auto* widget = static_cast<QWidget*>(watched);
        QWidget* target = QApplication::focusWidget();
        // When the application's focus lies outside this window, the window's own remembered focus
        // control, or the window itself, counts as the target. Deliveries to other windows match
        // none of these.
        if (!target || target->window() != this)
            target = focusWidget() ? focusWidget() : this;
        if (widget == target) {
            m_keyTarget = widget;
            const bool consumed = FormKeyPress(static_cast<QKeyEvent*>(event));
            // Cleared at once, so that calls of ActiveControl outside a key fall back on the real
            // focus.
            m_keyTarget = nullptr;
            if (consumed)
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QWidget* TCF_Global_Form7::ActiveControl() const
{
    if (m_keyTarget)
        return m_keyTarget;
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == this ? focus : focusWidget();
}

void TCF_Global_Form7::showEvent(QShowEvent* event)
{
    // Centres on the first show only; a window hidden and shown again is not moved back.
    if (!m_centred) {
        m_centred = true;
        if (QScreen* s = screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(s->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    QDialog::showEvent(event);
}
