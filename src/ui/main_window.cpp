#include "ui/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <exception>

#include "run/error_display.h"
#include "window/processing_run.h"
#include "text/texts.h"
#include "text/translation.h"
#include "window/about_content.h"
#include "window/picker_rules.h"
#include "window/progress_fraction.h"
#include "run/run_settings.h"
#include "window/layout.h"
#include "ui/about_html.h"
#include "ui/click_watcher.h"
#include "ui/fonts.h"
#include "ui/link_button.h"
#include "ui/picker_edit.h"
#include "ui/reflection_label.h"
#include "ui/status_panel.h"

namespace sorvane::ui {

namespace {

namespace layout = sorvane::window::layout;
namespace wtext = sorvane::text::window;

QString qs(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QString qs(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QRect qrect(const sorvane::window::Rect& r)
{
    return QRect(r.left, r.top, r.width, r.height);
}

const QColor kSilver(0xC0, 0xC0, 0xC0);
// The "?" on the white header: light, but with the contrast that small text needs.
const QColor kLinkGrey(0x76, 0x76, 0x76);
// The text of the greyed extension box, readable on its silver background.
const QColor kGreyedText(0x40, 0x40, 0x40);

// The window handles its input during a run at most this often (see YieldPacer).
constexpr std::chrono::milliseconds kYieldInterval(10);

} // namespace

MainWindow::MainWindow(std::unique_ptr<WindowDialogs> dialogs, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs ? std::move(dialogs) : makeQtDialogs()), yieldPacer_(kYieldInterval)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(qs(sorvane::text::kAppTitle));
    setFont(tahoma(11));
    setFixedSize(layout::kClientWidth, layout::kClientHeight);
    setAcceptDrops(true);

    buildHeader();
    buildInputs();
    statusBar = new StatusPanel(this);
    buildAboutPanel();
    wireTabOrder();

    const sorvane::run::ControlDefaults defaults;
    fileNameEdt->setText(qs(defaults.fileName));
    dirNameEdt->setText(qs(defaults.dirName));
    filesType->setText(qs(defaults.types));
    makeBackup->setChecked(defaults.makeBackup);
    backupFilesExt->setText(qs(defaults.backupExt));
    makeReport->setChecked(defaults.makeReport);
    statusBar->setText(qs(defaults.status));
    aboutPnl->setVisible(defaults.aboutShown);
    searchBtn->setEnabled(defaults.searchEnabled);
    fileNameEdt->setFocus();
}

MainWindow::~MainWindow()
{
    // The application tells focus changes to the end: one made while the
    // window's widgets go (its own hiding) must not reach a MainWindow that
    // is already gone.
    disconnect(qApp, &QApplication::focusChanged, this, &MainWindow::aboutFocusChanged);
}

void MainWindow::buildHeader()
{
    header = new QFrame(this);
    header->setObjectName(QStringLiteral("header"));
    header->setAutoFillBackground(true);
    QPalette white = header->palette();
    white.setColor(QPalette::Window, Qt::white);
    header->setPalette(white);

    titleLabel = new QLabel(qs(wtext::kHeaderTitle), header);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setFont(sansSerif(19));
    titleLabel->move(layout::kTitle.left, layout::kTitle.top);
    titleLabel->adjustSize();

    descriptionLabel = new QLabel(qs(text::tr(wtext::kHeaderDescription)), header);
    descriptionLabel->setObjectName(QStringLiteral("descriptionLabel"));
    descriptionLabel->setWordWrap(true);
    descriptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    descriptionLabel->setGeometry(qrect(layout::kDescription));
    // Its two lines must fit in whatever font stands in for the window font.
    descriptionLabel->resize(
        descriptionLabel->width(),
        std::max(descriptionLabel->height(), descriptionLabel->heightForWidth(descriptionLabel->width())));

    aboutLink = new LinkButton(qs(wtext::kAboutLink), header);
    aboutLink->setObjectName(QStringLiteral("aboutLink"));
    aboutLink->setFont(tahoma(11));
    QPalette grey = aboutLink->palette();
    grey.setColor(QPalette::WindowText, kLinkGrey);
    aboutLink->setPalette(grey);
    aboutLink->setCursor(Qt::PointingHandCursor);
    // At least as wide as its "?" in the font at hand, keeping its right edge,
    // with room around it for the focus frame.
    QRect link = qrect(layout::kAboutLink);
    link.setLeft(std::min(link.left(), link.right() + 1 - aboutLink->sizeHint().width()));
    aboutLink->setGeometry(link.adjusted(-layout::kFocusMargin, -layout::kFocusMargin, layout::kFocusMargin,
                                         layout::kFocusMargin));
    connect(aboutLink, &LinkButton::clicked, this, &MainWindow::aboutLinkClick);

    headerRule = new QFrame(header);
    headerRule->setObjectName(QStringLiteral("headerRule"));
    headerRule->setStyleSheet(
        QStringLiteral("#headerRule { border: none; border-bottom: 2px groove #a0a0a0; }"));
}

QLabel* MainWindow::labelAbove(QWidget* box, const char* text, const QString& name)
{
    auto* label = new QLabel(qs(text), this);
    label->setObjectName(name);
    label->setGeometry(qrect(layout::labelAbove({box->x(), box->y(), box->width(), box->height()})));
    label->setBuddy(box); // Alt and the label's marked letter go to its box
    return label;
}

void MainWindow::buildInputs()
{
    fileNameEdt = new PickerEdit(QStringLiteral("fileNameEdt"), qs(text::tr(wtext::kPickerHint)), this);
    fileNameEdt->setGeometry(qrect(layout::kFileBox));
    labelAbove(fileNameEdt, text::tr(wtext::kFileLabel), QStringLiteral("fileLabel"));
    connect(fileNameEdt, &PickerEdit::pickRequested, this, &MainWindow::pickFile);

    dirNameEdt = new PickerEdit(QStringLiteral("dirNameEdt"), qs(text::tr(wtext::kPickerHint)), this);
    dirNameEdt->setGeometry(qrect(layout::kDirBox));
    labelAbove(dirNameEdt, text::tr(wtext::kDirLabel), QStringLiteral("dirLabel"));
    connect(dirNameEdt, &PickerEdit::pickRequested, this, &MainWindow::pickFolder);

    filesType = new QLineEdit(this);
    filesType->setObjectName(QStringLiteral("filesType"));
    filesType->setGeometry(qrect(layout::kTypesBox));
    labelAbove(filesType, text::tr(wtext::kTypesLabel), QStringLiteral("typesLabel"));

    makeBackup = new QCheckBox(qs(text::tr(wtext::kMakeBackup)), this);
    makeBackup->setObjectName(QStringLiteral("makeBackup"));
    makeBackup->setGeometry(qrect(layout::kMakeBackup));
    connect(makeBackup, &QCheckBox::clicked, this, &MainWindow::makeBackupClick);

    backupFilesExt = new QLineEdit(this);
    backupFilesExt->setObjectName(QStringLiteral("backupFilesExt"));
    backupFilesExt->setGeometry(qrect(layout::kBackupExt));

    makeReport = new QCheckBox(qs(text::tr(wtext::kMakeReport)), this);
    makeReport->setObjectName(QStringLiteral("makeReport"));
    makeReport->setGeometry(qrect(layout::kMakeReport));
    // The box and its caption must fit in the style and font at hand; it keeps
    // its right edge in line with the boxes above.
    const int reportNeeds =
        makeReport->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, makeReport) +
        makeReport->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, makeReport) +
        makeReport->fontMetrics().size(Qt::TextShowMnemonic, makeReport->text()).width();
    if (reportNeeds > makeReport->width())
        makeReport->setGeometry(makeReport->geometry().adjusted(makeReport->width() - reportNeeds, 0, 0, 0));

    searchBtn = new QPushButton(qs(text::tr(wtext::kSearchButton)), this);
    searchBtn->setObjectName(QStringLiteral("searchBtn"));
    searchBtn->setGeometry(qrect(layout::kSearchButton));
    connect(searchBtn, &QPushButton::clicked, this, &MainWindow::searchBtnClick);

    // A path dropped on a box goes to the window, which picks the box by its
    // kind. A change of what the next run reads empties the status line.
    for (QLineEdit* box : {static_cast<QLineEdit*>(fileNameEdt), static_cast<QLineEdit*>(dirNameEdt),
                           filesType, backupFilesExt}) {
        box->setAcceptDrops(false);
        connect(box, &QLineEdit::textChanged, this, [this] { inputChanged(); });
    }
    for (QCheckBox* box : {makeBackup, makeReport})
        connect(box, &QCheckBox::toggled, this, [this] { inputChanged(); });
}

void MainWindow::buildAboutPanel()
{
    aboutPnl = new QFrame(this);
    aboutPnl->setObjectName(QStringLiteral("aboutPnl"));
    aboutPnl->setStyleSheet(
        QStringLiteral("#aboutPnl { border: 1px solid #808080; background: qlineargradient("
                       "x1:0, y1:0, x2:0, y2:1, stop:0 #f3f8ff, stop:1 #bcd5f5); }"));
    aboutPnl->setGeometry(qrect(layout::kAboutHidden));
    // Shown, it holds the focus (see aboutLinkClick); it is not a stop of Tab.
    aboutPnl->setFocusPolicy(Qt::ClickFocus);
    connect(qApp, &QApplication::focusChanged, this, &MainWindow::aboutFocusChanged);

    aboutTitle = new ReflectionLabel(qs(text::tr(wtext::kAboutTitle)), aboutPnl);
    aboutTitle->setObjectName(QStringLiteral("aboutTitle"));
    QFont bold = sansSerif(16);
    bold.setBold(true);
    aboutTitle->setFont(bold);
    aboutTitle->setGeometry(qrect(layout::kAboutTitle));

    aboutText =
        new QLabel(aboutHtml(sorvane::window::aboutContent(sorvane::window::WindowKind::qt)), aboutPnl);
    aboutText->setObjectName(QStringLiteral("aboutText"));
    aboutText->setTextFormat(Qt::RichText);
    aboutText->setWordWrap(true);
    aboutText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    aboutText->setTextInteractionFlags(Qt::NoTextInteraction);
    aboutText->setFont(uiFont(11, {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")}));
    aboutText->setGeometry(qrect(layout::kAboutText));
    // Taller when its lines wrap in the font at hand, within the shown panel.
    const int room = layout::aboutShown(layout::kClientWidth, layout::kClientHeight).height - aboutText->y();
    aboutText->resize(aboutText->width(),
                      std::clamp(aboutText->heightForWidth(aboutText->width()), aboutText->height(), room));

    for (QWidget* part : {static_cast<QWidget*>(aboutPnl), static_cast<QWidget*>(aboutTitle),
                          static_cast<QWidget*>(aboutText)})
        ClickWatcher::watch(part, [this] { aboutPnlClick(); });
}

void MainWindow::wireTabOrder()
{
    // The reading order, top to bottom and left to right; the header's "?"
    // stands before the file box, so it closes the cycle that starts there.
    QWidget* order[] = {fileNameEdt,    fileNameEdt->button(),
                        dirNameEdt,     dirNameEdt->button(),
                        filesType,      makeBackup,
                        backupFilesExt, makeReport,
                        searchBtn,      aboutLink};
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The header and the status bar keep to the top and bottom edges at full width.
    header->setGeometry(0, 0, width(), layout::kHeaderHeight);
    headerRule->setGeometry(0, layout::kHeaderBevel.top, width(), layout::kHeaderBevel.height);
    statusBar->setGeometry(0, height() - layout::kStatusHeight, width(), layout::kStatusHeight);
    if (aboutPnl->isVisible())
        aboutPnl->setGeometry(qrect(layout::aboutShown(width(), height())));
}

// The read-outs: each gives the control's state at the moment of the call.

std::string MainWindow::fileNameText()
{
    return fileNameEdt->text().toStdString();
}

std::string MainWindow::dirNameText()
{
    return dirNameEdt->text().toStdString();
}

bool MainWindow::backupChecked()
{
    return makeBackup->isChecked();
}

std::string MainWindow::backupExtText()
{
    return backupFilesExt->text().toStdString();
}

bool MainWindow::reportChecked()
{
    return makeReport->isChecked();
}

std::string MainWindow::typesText()
{
    return filesType->text().toStdString();
}

void MainWindow::setStatus(const std::string& text)
{
    // During a run statuses can follow each other with nothing painted in
    // between (one for each file found): the last one is kept and handed to
    // the panel when the window next handles its events or the run ends.
    if (busy()) {
        pendingStatus_ = text;
        pendingIsFoundPath_ = false;
        statusPending_ = true;
        return;
    }
    statusBar->setText(qs(text));
}

void MainWindow::fileFound(const std::string& path)
{
    if (!busy()) {
        RunWindow::fileFound(path);
        return;
    }
    // The status a found file gives is made only for the one that is shown.
    pendingStatus_ = path;
    pendingIsFoundPath_ = true;
    statusPending_ = true;
}

void MainWindow::showPendingStatus()
{
    if (!statusPending_)
        return;
    statusPending_ = false;
    statusBar->setText(qs(pendingIsFoundPath_ ? foundStatusText(pendingStatus_) : pendingStatus_));
}

void MainWindow::yieldToWindow()
{
    if (yieldPacer_.due()) {
        showPendingStatus();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void MainWindow::setSearchEnabled(bool enabled)
{
    showPendingStatus();
    searchBtn->setEnabled(enabled);
    if (enabled)
        statusBar->setProgress(-1.0); // the run is over: the text stands alone again
}

void MainWindow::showMessageBox(const std::string& text, const std::string& caption)
{
    showPendingStatus();
    dialogs_->messageBox(this, text, caption);
}

void MainWindow::progress(std::size_t done, std::size_t total)
{
    statusBar->setProgress(sorvane::window::progressFraction(done, total));
}

void MainWindow::openPaths(const std::string& fileName, const std::string& dirName)
{
    if (!fileName.empty())
        fileNameEdt->setText(qs(fileName));
    if (!dirName.empty())
        dirNameEdt->setText(qs(dirName));
}

// The handlers.

void MainWindow::searchBtnClick()
{
    closeGuard_.guard(
        [this] {
            std::string error;
            try {
                sorvane::window::searchBtnClick(*this);
            } catch (const std::exception& e) {
                error = sorvane::run::errorBoxText(e);
            }
            // The default error display: the message with its full stop, under
            // the application title; the window stays as the run left it.
            if (!error.empty())
                showMessageBox(error, sorvane::text::kAppTitle);
        },
        [this] { close(); });
}

void MainWindow::makeBackupClick()
{
    const bool enabled = makeBackup->isChecked();
    backupFilesExt->setEnabled(enabled);
    if (enabled) {
        backupFilesExt->setPalette(QPalette()); // back to the colours it had
    } else {
        QPalette pal = backupFilesExt->palette();
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            pal.setColor(group, QPalette::Base, kSilver);
        pal.setColor(QPalette::Disabled, QPalette::Text, kGreyedText);
        backupFilesExt->setPalette(pal);
    }
}

void MainWindow::aboutLinkClick()
{
    if (aboutPnl->isVisible())
        return;
    aboutPnl->setGeometry(qrect(layout::aboutShown(width(), height())));
    aboutPnl->raise();
    aboutPnl->show();
    // The keys go to the panel, not to a box hidden under it.
    focusBeforeAbout_ = QApplication::focusWidget();
    aboutPnl->setFocus(Qt::OtherFocusReason);
}

void MainWindow::aboutPnlClick()
{
    const bool hadFocus = aboutPnl->hasFocus();
    aboutPnl->hide();
    if (hadFocus && focusBeforeAbout_)
        focusBeforeAbout_->setFocus(Qt::OtherFocusReason);
}

void MainWindow::aboutFocusChanged(QWidget* old, QWidget* now)
{
    // Tab or a letter with Alt has taken the focus to a control under the
    // panel: the panel makes way. Another window taking it changes nothing.
    if (old == aboutPnl && now && isAncestorOf(now) && aboutPnl->isVisible())
        aboutPnl->hide();
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    // Keys that the focused control leaves alone come here. On the about
    // panel, Esc, Enter and Space hide it as a click does. Elsewhere Enter
    // presses the focused button ("...", "?"), or else the process button
    // (nothing while it is disabled).
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (aboutPnl->isVisible() && (enter || key == Qt::Key_Escape || key == Qt::Key_Space)) {
        aboutPnlClick();
        return;
    }
    if (enter) {
        auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        (button && !button->isCheckable() ? button : searchBtn)->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MainWindow::pickFile()
{
    const auto chosen = dialogs_->pickFile(this, sorvane::window::filePickerStart(fileNameText()));
    if (chosen)
        fileNameEdt->setText(qs(*chosen));
}

void MainWindow::pickFolder()
{
    const std::string start =
        sorvane::window::folderPickerStart(dirNameText(), QDir::currentPath().toStdString());
    const auto chosen = dialogs_->pickFolder(this, text::tr(wtext::kFolderPrompt), start);
    if (const auto text = sorvane::window::folderPickerResult(dirNameText(), chosen))
        dirNameEdt->setText(qs(*text));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // During a run the window stays; the run goes on to its end and the
    // window closes once its handler has returned.
    if (closeGuard_.mayClose())
        event->accept();
    else
        event->ignore();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            return;
        }
    }
}

void MainWindow::dropEvent(QDropEvent* event)
{
    bool taken = false;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (sorvane::window::dropTargetFor(*services_, path.toStdString()) ==
            sorvane::window::DropTarget::dirBox)
            dirNameEdt->setText(path);
        else
            fileNameEdt->setText(path);
        taken = true;
    }
    if (taken)
        event->acceptProposedAction();
}

} // namespace sorvane::ui
