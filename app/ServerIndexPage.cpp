/*
 * Builds the server index page and, on Create, hands the title and web site to CreateServerIndex
 * for the Projects folder under the program folder, then reports the outcome through the UiHost.
 * Every show refills the title from the settings file, replacing whatever was typed there; the web
 * site box is never refilled. The folder opener is a replaceable function, the desktop opener by
 * default.
 */
#include "app/ServerIndexPage.h"

#include "app/DesktopOpener.h"
#include "engine/ServerIndex.h"
#include "platform/LastError.h"
#include "platform/Path.h"
#include "platform/Profile.h"
#include "widgets/QtText.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qs {

ServerIndexPage::ServerIndexPage(std::string settingsFile, std::string programFolder, UiHost& host,
                                 QWidget* parent)
    : QWidget(parent), settingsFile_(std::move(settingsFile)), programFolder_(std::move(programFolder)), host_(host),
      openFolder_(OpenWithDesktop),
      title_(new QLineEdit(this)), webSite_(new QLineEdit(this)),
      openWhenDone_(new QCheckBox(tr("Open the Projects folder when done"), this)),
      create_(new QPushButton(tr("Create"), this)) {
    setObjectName("tshCreateWebServer");
    title_->setObjectName("edtWebServerTitle");
    webSite_->setObjectName("edtWebServerSite");
    openWhenDone_->setObjectName("chkOpenProjectsFolder");
    openWhenDone_->setChecked(true);
    create_->setObjectName("btnCreateUpdates");

    auto* fields = new QFormLayout;
    fields->addRow(tr("Server title:"), title_);
    fields->addRow(tr("Web site:"), webSite_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(openWhenDone_);
    layout->addWidget(create_, 0, Qt::AlignLeft);
    layout->addStretch();

    connect(create_, &QPushButton::clicked, this, &ServerIndexPage::Tools_Create_Updates);
}

void ServerIndexPage::SetFolderOpener(std::function<void(const std::string&)> opener) {
    openFolder_ = std::move(opener);
}

void ServerIndexPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Upload_CreateWebServerOnShow();
}

void ServerIndexPage::Upload_CreateWebServerOnShow() {
    title_->setText(ToQString(GetPrivateProfileString(settingsFile_, "FTP_Upload", "WebServer_Title", "")));
}

void ServerIndexPage::Tools_Create_Updates() {
    const std::string projects = JoinPath(programFolder_, "Projects");
    ServerIndexOptions options;
    options.title = FromQString(title_->text());
    options.webSite = FromQString(webSite_->text());

    // The busy cursor is cleared before any message, so no error or notice appears under it.
    host_.SetBusyCursor(true);
    const ServerIndexResult result = CreateServerIndex(projects, options);
    host_.SetBusyCursor(false);

    switch (result.outcome) {
    // A missing Projects folder ends the command with no message.
    case ServerIndexResult::Outcome::NoProjectsFolder:
        return;
    case ServerIndexResult::Outcome::WriteFailed:
        // The message names the file that failed and the system text for the error code that came
        // with it.
        host_.ShowError("Could not write " + result.failedFile + ": " + SysErrorMessage(result.error));
        return;
    case ServerIndexResult::Outcome::Written:
        ReportWritten(projects);
        return;
    }
}

void ServerIndexPage::ReportWritten(const std::string& projects) {
    // Checked, which is the default, gives a notice about where the files are and then opens the
    // folder; unchecked gives a beep and a short notice instead.
    if (openWhenDone_->isChecked()) {
        host_.ShowInfo(
            "Newly created updates.ini and index.html were placed on the Projects directory\n\n"
            "You should upload them as quickly as possible to avoid any changes..");
        openFolder_(projects);
    } else {
        host_.Beep("asterisk");
        host_.ShowInfo("Sucessfully created updates.ini!");
    }
}

}  // namespace qs
