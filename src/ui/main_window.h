#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

#include "window/close_guard.h"
#include "window/run_window.h"
#include "window/yield_pacer.h"
#include "ui/window_dialogs.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace sorvane::ui {

class LinkButton;
class PickerEdit;
class ReflectionLabel;
class StatusPanel;

// The main window. It holds the controls, binds the process button to the
// processing run and provides the run's window services: the read-outs of the
// controls, the status line, the yield to the window, the process button's
// state and the message box.
class MainWindow : public QWidget, public sorvane::window::RunWindow {
    Q_OBJECT
public:
    // `dialogs` answers the message boxes and pickers; the Qt dialogs when null.
    explicit MainWindow(std::unique_ptr<WindowDialogs> dialogs = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The run's window services.
    std::string fileNameText() override;
    std::string dirNameText() override;
    bool backupChecked() override;
    std::string backupExtText() override;
    bool reportChecked() override;
    std::string typesText() override;
    const sorvane::fsys::FileServices& fileServices() override { return *services_; }
    void setStatus(const std::string& text) override;
    void fileFound(const std::string& path) override;
    void yieldToWindow() override;
    void setSearchEnabled(bool enabled) override;
    void showMessageBox(const std::string& text, const std::string& caption) override;
    void progress(std::size_t done, std::size_t total) override;

    // Puts the paths named at start-up into their boxes; an empty one leaves its box as it is.
    void openPaths(const std::string& fileName, const std::string& dirName);

public slots:
    void searchBtnClick();
    void makeBackupClick();
    void aboutLinkClick();
    void aboutPnlClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildHeader();
    void buildInputs();
    void buildAboutPanel();
    void wireTabOrder();
    QLabel* labelAbove(QWidget* box, const char* text, const QString& name);
    void pickFile();
    void pickFolder();
    void showPendingStatus();
    void aboutFocusChanged(QWidget* old, QWidget* now);

    PickerEdit* fileNameEdt;
    PickerEdit* dirNameEdt;
    QLineEdit* filesType;
    StatusPanel* statusBar;
    QCheckBox* makeBackup;
    QLineEdit* backupFilesExt;
    QPushButton* searchBtn;
    QFrame* header;
    QFrame* headerRule;
    QLabel* titleLabel;
    QLabel* descriptionLabel;
    LinkButton* aboutLink;
    QFrame* aboutPnl;
    ReflectionLabel* aboutTitle;
    QLabel* aboutText;
    QCheckBox* makeReport;

    std::unique_ptr<WindowDialogs> dialogs_;
    std::unique_ptr<sorvane::fsys::FileServices> services_ = sorvane::fsys::makeFileServices();
    sorvane::window::YieldPacer yieldPacer_;
    std::string pendingStatus_; // or the path of a found file, with pendingIsFoundPath_
    bool pendingIsFoundPath_ = false;
    bool statusPending_ = false;
    sorvane::window::CloseGuard closeGuard_;
    QPointer<QWidget> focusBeforeAbout_; // where the focus goes back to when the about panel hides
};

} // namespace sorvane::ui
