// The Tools page that makes a download server's index of the Projects folder:
// a title and a web site for the index, whether to open the folder when
// done, and the Create button. The files themselves come from
// engine/ServerIndex.h; this page only gathers the input and tells the user.
#pragma once

#include "engine/UiHost.h"

#include <QWidget>

#include <functional>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace qs {

class ServerIndexPage : public QWidget {
    Q_OBJECT

public:
    /// `programFolder` holds the Projects folder; the title box is filled
    /// from the settings file whenever the page is shown.
    ServerIndexPage(std::string settingsFile, std::string programFolder, UiHost& host, QWidget* parent = nullptr);

    /// How the Projects folder is opened once the files are made: the
    /// desktop's file manager unless replaced (tests do).
    void SetFolderOpener(std::function<void(const std::string& folder)> opener);

public slots:
    /// The Create button: writes "index.html" and "updates.ini" into Projects.
    void Tools_Create_Updates();
    /// Fills the title box from [FTP_Upload] WebServer_Title.
    void Upload_CreateWebServerOnShow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ReportWritten(const std::string& projects);

    std::string settingsFile_;
    std::string programFolder_;
    UiHost& host_;
    std::function<void(const std::string&)> openFolder_;
    QLineEdit* title_;
    QLineEdit* webSite_;
    QCheckBox* openWhenDone_;
    QPushButton* create_;
};

}  // namespace qs
