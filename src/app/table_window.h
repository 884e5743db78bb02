#pragma once
// 一括計算: a whole table of measurements corrected in a window of its own,
// on tovela-batch's library. Resizable and not modal; the main window opens
// it and closes it with itself.

#include <QMainWindow>
#include <optional>
#include <string>

#include "app/table_model.h"
#include "calc/day_number.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class CTableSortProxy;
class QTableView;
class CTableCellDelegate;

// What the main window hands over when it opens the table window.
struct TableConditions {
    DateFields releaseDate{};
    double ratio137 = 1;
    double ratio134 = 1;
    int presetIndex = 0;  // in the main window's list: 0 is "-"
    DateFields calcDate{};
};

// The input table is kept in this file of the work folder between runs,
// and the window's own conditions beside it.
inline constexpr const char* kTableFileName = "table.csv";
inline constexpr const char* kTableConditionsFileName = "table-conditions.txt";
// The rows kept as error rows, with why, bound to the kept table's bytes.
inline constexpr const char* kTableVerdictsFileName = "table-verdicts.csv";
// A kept table (with its verdicts) larger than this is not written; the
// user is told.
inline constexpr size_t kMaxKeptTableBytes = size_t{64} << 20;

class CTableWindow : public QMainWindow {
public:
    // `parent`: the main window's widget, so that its modal loop lets this
    // window work and it goes when the main window goes.
    explicit CTableWindow(QWidget* parent);
    ~CTableWindow() override;

    // Shows the window with the main window's conditions; the table kept
    // from the last run comes back the first time.
    void OpenWith(const TableConditions& conditions);
    // Whether the window may go: true, unless its table is too large to
    // keep and the user chose to stay (asked once for one table).
    bool MayClose();
    // The main window closes: the table is kept (a cell being edited
    // included) and the window hidden.
    void CloseForExit();
    // The process ends under the window (the display went away, inside
    // exit()): the table and the conditions are kept, the cell being
    // edited included, without hiding, showing or deleting any widget.
    void KeepForExit();

    // Paste (Ctrl+V): tab-separated text as a spreadsheet copies it. False
    // when it had no shape the window can read (the user was told).
    bool PasteText(const std::string& text);
    // Open (Ctrl+O) and dropped files: a CSV file as tovela-batch reads it.
    bool OpenFile(const std::string& path);
    // The selected cells, or the whole table when nothing is selected.
    std::string CopyText() const;

    CTableModel& Model() { return m_model; }
    QTableView* View() const { return m_view; }
    QLineEdit* ConditionField(int i) const;  // release, ratio137, ratio134, calc, limit, tolerance
    QLabel* StatusLabel() const { return m_status; }
    QLabel* ConditionMessage() const { return m_conditionMessage; }
    // The role menu of an input column's header (nullptr for a computed
    // column); choosing an item recomputes the table. Owned by the window.
    QMenu* HeaderMenu(int column);

    void OnNew();
    void OnOpen();
    void OnSaveCsv();
    void OnSavePdf();
    void OnCopy();
    void OnPaste();
    void OnAddRow();
    void OnDeleteRows();
    void OnToday();
    // Ctrl+R: the role menu of the current cell's column, from the keyboard.
    void OnColumnRole();

protected:
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void BuildMenus();
    QWidget* BuildConditions();
    // Reads the conditions into options; marks each bad field.
    void OnConditionsChanged();
    void OnPresetChosen(int index);
    std::string LimitUnit() const { return m_model.Unit().empty() ? "Bq" : m_model.Unit(); }
    // The counts on the status line, after the note of the last paste, open
    // or 新規; `speak`: spoken wherever the focus is.
    void UpdateStatus(bool speak = false);
    void Tell(const std::string& note);
    // A clipboard of several lines pasted in a condition field goes to the table.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void OnTableChanged();
    // A table read with only a sampling date (採取日): asks whether it is the
    // date to compute from, as the header's menu would choose it.
    void OfferSamplingDate();
    // Writes the input table beside the settings; false when too large or
    // the write failed (the user was told).
    bool KeepTable();
    void RestoreTable();
    void KeepConditions();
    void RestoreConditions();
    bool TooLargeToKeep() const;
    // The text of a cell still in its editor goes into the table; `quiet`:
    // read from the editor without any widget or view hearing of it.
    void CommitEdit(bool quiet = false);
    std::string ChooseSavePath(const char* ext, const char* filter);
    std::string ConditionsText() const;

    CTableModel m_model;
    CTableSortProxy* m_proxy = nullptr;
    QTableView* m_view = nullptr;
    CTableCellDelegate* m_delegate = nullptr;
    QLineEdit* m_release = nullptr;
    QLineEdit* m_ratio137 = nullptr;
    QLineEdit* m_ratio134 = nullptr;
    QComboBox* m_preset = nullptr;
    QLineEdit* m_calc = nullptr;
    QLineEdit* m_limit = nullptr;
    QLabel* m_limitLabel = nullptr;
    QLineEdit* m_tolerance = nullptr;
    QLabel* m_conditionMessage = nullptr;
    QLabel* m_status = nullptr;
    QMenu* m_headerMenu = nullptr;
    bool m_restored = false;
    bool m_tooLargeAccepted = false;  // the user chose to close without keeping this table
    std::string m_note;               // what the last paste, open or 新規 did
    bool m_settingConditions = true;  // until the window is built
    std::string m_folder;             // where the last table was opened
    std::string m_exportFolder;       // where the last save went, when tovela.state cannot keep it
};

// A table file read whole, refused beyond what the window would hold and
// when it is no regular file; `why` says why it was not read.
bool ReadWholeFile(const std::string& path, std::string* bytes, std::string* why = nullptr);
