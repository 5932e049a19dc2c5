#pragma once
#include "ui/DataControls.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QHBoxLayout;

namespace korvo {

// A text of the grid pack: from its translation file when loaded, else the default.
std::string GridText(const std::string& id, const std::string& fallback);

// ButtonEdit: a typed cell with a button at its right end (OnButtonClick).
// Lookup: a list of the rows of another query; shows LookupList, stores LookupKey.
enum class TColumnKind { Text, CheckBox, Button, ButtonEdit, Lookup };
enum class TFooterKind { None, Sum, Count };

// A column of a data grid: the field it shows and how.
struct TColumn {
    std::string FieldName;
    std::string Caption;          // the field name when empty
    int Width = 0;                // 0: fitted to the content
    bool Visible = true;
    bool ReadOnly = false;
    TColumnKind Kind = TColumnKind::Text;
    std::string ValueChecked = "1", ValueUnchecked = "0";
    std::string DisplayFormat;    // float mask ("#,0.00") for numeric fields
    TFooterKind Footer = TFooterKind::None;
    std::string FooterFormat;     // text before the value ("Total:")
    std::string Band;             // band caption of a banded view
    bool Fixed = false;           // kept at the left while the rest scrolls (leading columns)
    QColor Color;                 // cell background; invalid: the grid's own
    TDataSource* LookupSource = nullptr;  // Lookup: the list's rows
    std::string LookupKey, LookupList;    // Lookup: the field stored and the field shown
};

// The shown text of a key in a lookup column's list; the key itself when the
// list is closed or lacks it.
std::string LookupText(const TColumn& column, const Variant& key);

// The rows of a query as a table model: one column per grid column (all the
// query's fields when the grid defines none). Exports read it directly.
class TDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDataSetModel(QObject* parent = nullptr);
    void SetDataSource(TDataSource* source);
    TDataSource* DataSource() const { return source_; }
    std::vector<TColumn>& Columns() { return columns_; }
    void SetColumns(std::vector<TColumn> columns);
    // The columns shown: the grid's own, or one per field.
    const std::vector<TColumn>& Effective() const;
    TField* FieldOf(int column) const;
    bool ReadOnly = false;
    // Row colours and the like: a value for a role of a row, or none.
    std::function<QVariant(int row, int role)> RowStyle;
    // A typed cell value before it reaches the field (may change it, or throw
    // to refuse it), and the column whose field an edit has just changed.
    std::function<void(const TColumn&, std::string& value)> OnValidate;
    std::function<void(const TColumn&)> OnEditValueChanged;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void Reset();

signals:
    // A typed value that the field or OnValidate refused.
    void Refused(const QModelIndex& index);

private:
    QPointer<TDataSource> source_;
    std::vector<TColumn> columns_;
    int shownRows_ = 0, shownCols_ = 0;  // as the view last took them
    mutable std::vector<TColumn> auto_;
};

// A data grid over a data source: title clicks, the current row following the
// query, footer sums and counts, check-box and button cells.
class TDBGrid : public QWidget {
    Q_OBJECT
public:
    TDBGrid(QWidget* parent, const char* name, TDataSource* source = nullptr);
    void SetDataSource(TDataSource* source);
    TDataSource* DataSource() const { return model_->DataSource(); }
    TQuery* DataSet() const { return DataSource() ? DataSource()->DataSet() : nullptr; }
    void SetColumns(std::vector<TColumn> columns);
    const std::vector<TColumn>& Columns() const { return model_->Effective(); }
    int ColumnCount() const { return static_cast<int>(Columns().size()); }
    const TColumn* ColumnByField(const std::string& field) const;
    void SetColumnVisible(const std::string& field, bool visible);

    // What an empty grid says; the grid pack's "<Nenhum dado para exibir>" when empty.
    const std::string& EmptyText() const { return emptyText_; }
    void SetEmptyText(const std::string& text);
    bool ReadOnly() const { return model_->ReadOnly; }
    void SetReadOnly(bool on);
    int SelectedIndex() const;          // the current column
    void SetSelectedIndex(int column);

    QTableView* View() const { return view_; }
    QAbstractItemModel* Model() const { return model_; }
    TDataSetModel* DataModel() const { return model_; }
    std::string FooterText(int column) const;
    int HeadingWidth(int column) const;  // the width a column needs to show its whole heading

    // Banded view: consecutive columns of the same band share one band caption.
    struct TBand { std::string Caption; int First = 0, Last = 0; };
    std::vector<TBand> Bands() const;
    QWidget* BandHeader() const { return bands_; }

    std::function<void(const TColumn&)> OnTitleClick;
    // Without OnTitleClick, a title click sorts the rows shown, unless this is off.
    bool SortsByTitle = true;
    std::function<void(const TColumn&)> OnButtonClick;
    std::function<void()> OnDblClick;
    // See TDataSetModel.
    std::function<void(const TColumn&, std::string& value)>& OnValidate() { return model_->OnValidate; }
    std::function<void(const TColumn&)>& OnEditValueChanged() { return model_->OnEditValueChanged; }
    // The view of the fixed columns laid over the left of the grid; null without them.
    QTableView* FixedView() const { return fixed_; }

    // Simulates a click on a title (tests and keyboard paths).
    void ClickTitle(int column);

protected:
    void resizeEvent(QResizeEvent* e) override;
private:
    void SyncCurrent();
    void UpdateFooter();
    void PlaceFooter();
    void UpdateFixed();
    void PlaceFixed();
    QTableView* fixed_ = nullptr;
    TDataSetModel* model_;
    QTableView* view_;
    QWidget* footer_;
    QWidget* bands_;
    std::vector<QLabel*> footerLabels_;
    bool syncing_ = false;
    int lastColumn_ = 0;  // the column worked in, kept across a reload of the rows
    std::string emptyText_;
};

// The editors of a grid of typed texts (no dataset behind it), as the data
// grids have them: a date cell typed and picked as in the date edits, its
// text "dd/mm/yyyy" (empty for none); an amount cell whose keys are kept to an amount.
class TDateTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

class TNumericTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// An amount cell of a plain table: typed as the numeric cells are, shown
// as every amount is ("100" becomes "100,00", to the right).
class TAmountTextDelegate : public TNumericTextDelegate {
public:
    using TNumericTextDelegate::TNumericTextDelegate;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

} // namespace korvo
