// The network page of the options: the HTTP and FTP proxies, the name server
// and the kind of online test. Shown, it holds the network client's settings;
// left after an edit, it gives them back to the client and saves them.
#pragma once

#include "services/InternetUtils.h"

#include <QWidget>

#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace qs {

class ProxyPage : public QWidget {
    Q_OBJECT

public:
    ProxyPage(TQSInternet& net, std::string settingsFile, QWidget* parent = nullptr);

    /// The client's settings into the controls.
    void ProxySettingsToControls();
    /// The controls into the client (an empty or unreadable port is 0).
    void ProxySettingsFromControls();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct ProxyControls {
        QCheckBox* use = nullptr;
        QLineEdit* host = nullptr;
        QLineEdit* port = nullptr;
        QLineEdit* user = nullptr;
        QLineEdit* password = nullptr;
        QCheckBox* basicAuth = nullptr;
    };
    QWidget* MakeProxyBox(const QString& title, const QString& prefix, ProxyControls& controls);
    static void ToControls(const TProxyValues& values, ProxyControls& controls);
    static TProxyValues FromControls(const ProxyControls& controls);
    TLoginData LoginFromControls() const;

    TQSInternet& net_;
    std::string settingsFile_;
    ProxyControls http_, ftp_;
    QLineEdit* dns_ = nullptr;
    QComboBox* pingType_ = nullptr;
    /// What the controls held when the page was shown: leaving it unchanged saves nothing.
    std::optional<TLoginData> shown_;
};

}  // namespace qs
