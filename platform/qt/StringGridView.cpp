#include "platform/qt/StringGridView.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include <algorithm>

#include "platform/qt/StringGridModel.h"

namespace {

constexpr int kFixedCols = TStringGridModel::FixedCols;
constexpr int kBorderGrip = 2;
// A cell's text from its left and top edges.
constexpr int kTextMargin = 2;
// The wheel's turn for one notch, in eighths of a degree.
constexpr int kWheelNotch = 120;

// A rectangle of alternate dots one pixel wide, just inside rect.
void DrawFocusRect(QPainter* painter, const QRect& rect, const QColor& color) {
  const QBrush dots(color, Qt::Dense4Pattern);
  painter->fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), dots);
  painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), dots);
  painter->fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), dots);
  painter->fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), dots);
}

// An editor that hands its text over with every keystroke; cancelled with
// Escape, it puts back the text the cell had before. The focused cell is drawn
// unfilled, with a focus rectangle.
class TLiveEditDelegate : public QStyledItemDelegate {
 public:
  explicit TLiveEditDelegate(QObject* parent) : QStyledItemDelegate(parent) {
    connect(this, &QAbstractItemDelegate::closeEditor, this, [](QWidget* editor, EndEditHint hint) {
      const QPersistentModelIndex index = editor->property(kCell).value<QPersistentModelIndex>();
      if (hint == RevertModelCache && index.isValid())
        const_cast<QAbstractItemModel*>(index.model())->setData(index, editor->property(kBefore));
    });
  }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
      edit->setProperty(kCell, QVariant::fromValue(QPersistentModelIndex(index)));
      edit->setProperty(kBefore, index.data(Qt::EditRole));
      auto* self = const_cast<TLiveEditDelegate*>(this);
      connect(edit, &QLineEdit::textEdited, self, [self, edit] { emit self->commitData(edit); });
      edit->setAccessibleName(index.data(Qt::AccessibleTextRole).toString());
    }
    return editor;
  }

  // A window switch, or the program's minimising, takes the focus from the
  // editor and gives it back with the window: the editor stays open as the
  // user left it, and the next key goes on with its text.
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason)
      return false;
    return QStyledItemDelegate::eventFilter(object, event);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const bool focused = IsFocusedCell(index);
    if (focused) {
      // The view has filled the cell's row panel in the selection colour already.
      painter->fillRect(option.rect, option.palette.brush(QPalette::Base));
      cell.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    }
    // The style paints the cell's background; its text stands at (2, 2) in
    // the cell, its line's top there, whatever the row's height.
    const QString text = cell.text;
    cell.text.clear();
    const QWidget* widget = cell.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    painter->save();
    painter->setClipRect(option.rect);
    painter->setFont(cell.font);
    // The model's text colour is the palette's Text here.
    painter->setPen(cell.palette.color(
        cell.state.testFlag(QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(option.rect.adjusted(kTextMargin, kTextMargin, 0, 0),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    painter->restore();
    if (focused) DrawFocusRect(painter, option.rect, option.palette.color(QPalette::Text));
  }

 private:
  // The current cell while the grid is its window's focused control (or its
  // editor is), whichever window is active.
  bool IsFocusedCell(const QModelIndex& index) const {
    const auto* view = qobject_cast<const QAbstractItemView*>(parent());
    if (!view || index != view->currentIndex()) return false;
    const QWidget* control = view->window()->focusWidget();
    return control && (control == view || view->isAncestorOf(control));
  }

  static constexpr const char* kCell = "soramikaCell";
  static constexpr const char* kBefore = "soramikaTextBefore";
};

}  // namespace

TStringGridView::TStringGridView(QWidget* parent, TStringGrid& grid) : QTableView(parent) {
  // Hidden before the model comes: a visible header measures every section's
  // title, in bold, for nothing.
  horizontalHeader()->hide();
  verticalHeader()->hide();
  horizontalHeader()->setMinimumSectionSize(0);
  // Qt draws a cell's grid line inside its section.
  horizontalHeader()->setDefaultSectionSize(kDefaultColWidth + kGridLineWidth);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setMinimumSectionSize(0);
  verticalHeader()->setDefaultSectionSize(kDefaultRowHeight + kGridLineWidth);
  verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  setModel(new TStringGridModel(grid, this));
  setShowGrid(true);
  setWordWrap(false);
  setTextElideMode(Qt::ElideNone);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  // A click on the current cell opens the editor in mousePressEvent, at once:
  // SelectedClicked would wait a double-click's time first, and keys typed
  // meanwhile would be lost.
  // A double-click on another cell only makes it current.
  setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
  setTabKeyNavigation(true);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setItemDelegate(new TLiveEditDelegate(this));
  viewport()->setMouseTracking(true);

  if (model()->rowCount() > 0 && model()->columnCount() > kFixedCols)
    selectionModel()->setCurrentIndex(model()->index(0, kFixedCols),
                                      QItemSelectionModel::ClearAndSelect);
}

QModelIndex TStringGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  const int rows = model()->rowCount();
  const int cols = model()->columnCount();
  if (rows == 0 || cols <= kFixedCols) return QModelIndex();
  const QModelIndex current = currentIndex();
  int row = current.isValid() ? current.row() : 0;
  int col = current.isValid() ? std::max(current.column(), kFixedCols) : kFixedCols;
  switch (action) {
    case MoveNext:
      if (++col >= cols) {
        col = kFixedCols;
        row = (row + 1) % rows;
      }
      break;
    case MovePrevious:
      if (--col < kFixedCols) {
        col = cols - 1;
        row = (row + rows - 1) % rows;
      }
      break;
    case MoveLeft:
      col = std::max(col - 1, kFixedCols);
      break;
    case MoveRight:
      col = std::min(col + 1, cols - 1);
      break;
    case MoveHome:
      col = kFixedCols;
      break;
    case MoveEnd:
      col = cols - 1;
      break;
    default: {
      const QModelIndex moved = QTableView::moveCursor(action, modifiers);
      if (moved.isValid()) row = moved.row();
      break;
    }
  }
  return model()->index(row, col);
}

int TStringGridView::RowBorderAt(const QPoint& pos) const {
  if (columnAt(pos.x()) >= kFixedCols || columnAt(pos.x()) < 0) return -1;
  for (int row = std::max(rowAt(pos.y() - kBorderGrip), 0); row < model()->rowCount(); ++row) {
    const int bottom = rowViewportPosition(row) + rowHeight(row);
    if (std::abs(pos.y() - bottom) <= kBorderGrip) return row;
    if (bottom > pos.y() + kBorderGrip) break;
  }
  return -1;
}

bool TStringGridView::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const int row = RowBorderAt(mouse->position().toPoint());
      if (mouse->button() == Qt::LeftButton && row >= 0) {
        sizingRow_ = row;
        sizingOffset_ = rowViewportPosition(row);
        return true;
      }
      // A click on a fixed cell changes nothing.
      if (columnAt(mouse->position().toPoint().x()) < kFixedCols) return true;
      break;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint pos = mouse->position().toPoint();
      if (sizingRow_ >= 0) {
        setRowHeight(sizingRow_, std::max(pos.y() - sizingOffset_, 0));
        return true;
      }
      if (RowBorderAt(pos) >= 0)
        viewport()->setCursor(Qt::SplitVCursor);
      else
        viewport()->unsetCursor();
      if (mouse->buttons() != Qt::NoButton && columnAt(pos.x()) < kFixedCols) return true;
      break;
    }
    case QEvent::MouseButtonRelease:
      if (sizingRow_ >= 0) {
        sizingRow_ = -1;
        return true;
      }
      break;
    default:
      break;
  }
  return QTableView::viewportEvent(event);
}

void TStringGridView::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  const bool left = event->button() == Qt::LeftButton;
  const bool onCurrent =
      left && index.isValid() && index.column() >= kFixedCols && index == currentIndex();
  // The second click of a double-click whose first made the cell current
  // leaves it only selected.
  const bool secondClick =
      onCurrent && index == movedTo_ &&
      event->timestamp() - movedAt_ < quint64(QApplication::doubleClickInterval());
  QTableView::mousePressEvent(event);
  if (left && !onCurrent && currentIndex() == index) {
    movedTo_ = index;
    movedAt_ = event->timestamp();
  }
  if (onCurrent && !secondClick && state() != EditingState) edit(index);
}

void TStringGridView::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const bool backspace = event->key() == Qt::Key_Backspace;
  const QModelIndex current = currentIndex();
  if ((enter || backspace) && state() != EditingState && current.isValid() &&
      current.column() >= kFixedCols) {
    // The editor opens with the text selected, which Backspace then deletes.
    edit(current);
    if (auto* editor = qobject_cast<QLineEdit*>(indexWidget(current)); editor && backspace)
      QCoreApplication::sendEvent(editor, event);
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

void TStringGridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  // Tab and Shift+Tab in the editor close it and move on, as Down does.
  const bool next = hint == QAbstractItemDelegate::EditNextItem;
  if (next || hint == QAbstractItemDelegate::EditPreviousItem) {
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    setCurrentIndex(moveCursor(next ? MoveNext : MovePrevious, Qt::NoModifier));
    return;
  }
  QTableView::closeEditor(editor, hint);
}

void TStringGridView::wheelEvent(QWheelEvent* event) {
  event->accept();
  wheelDelta_ += event->angleDelta().y();
  const int notches = wheelDelta_ / kWheelNotch;
  if (notches == 0) return;
  wheelDelta_ -= notches * kWheelNotch;
  const QModelIndex current = currentIndex();
  const int rows = model()->rowCount();
  if (!current.isValid() || rows == 0) return;
  // Turned away from the user, the wheel goes up the rows.
  const int row = std::clamp(current.row() - notches, 0, rows - 1);
  if (row != current.row()) setCurrentIndex(model()->index(row, current.column()));
}
