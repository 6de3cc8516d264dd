/*
 * Builds the network options page from two identical proxy boxes, a row of FTP proxy type buttons,
 * a name server box and an online test choice, and moves values between these controls and the
 * network client's TLoginData. Showing the page fills the controls from the client and keeps a
 * snapshot of them. Hiding it compares the controls with that snapshot; only when they differ does
 * it hand the new values to the client and write them to the settings file. The FTP proxy type
 * goes to the client on each click and is not part of that comparison.
 */
#include "app/ProxyPage.h"

#include "engine/DefaultHostQueries.h"
#include "widgets/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <iterator>

namespace qs {

namespace {

// The FTP proxy's ways of logging in, by the names of their option buttons.
const char* const kFtpTypes[][2] = {
    {"optTypeNone", "None"},          {"optTypeUserSite", "USER user@site"}, {"optTypeSite", "SITE site"},
    {"optTypeOpen", "OPEN site"},     {"optTypeUserPass", "USER user@proxyuser@site"},
    {"optTypeTransparent", "Transparent"},
};

// Compares field by field over the six values a proxy box edits, so an edit in any of them makes
// two logins differ.
bool SameProxy(const TProxyValues& a, const TProxyValues& b) {
    return a.Use == b.Use && a.Host == b.Host && a.Port == b.Port && a.User == b.User && a.Password == b.Password &&
           a.BasicAuth == b.BasicAuth;
}

bool SameLogin(const TLoginData& a, const TLoginData& b) {
    return SameProxy(a.HTTP, b.HTTP) && SameProxy(a.FTP, b.FTP) && a.DNS == b.DNS && a.PingType == b.PingType;
}

}  // namespace

ProxyPage::ProxyPage(TQSInternet& net, std::string settingsFile, QWidget* parent)
    : QWidget(parent), net_(net), settingsFile_(std::move(settingsFile)) {
    setObjectName("tshProxy");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeProxyBox(tr("HTTP proxy"), "HTTP", http_));
    layout->addWidget(MakeProxyBox(tr("FTP proxy"), "FTP", ftp_));

    auto* types = new QGroupBox(tr("FTP proxy type"), this);
    auto* typeLayout = new QHBoxLayout(types);
    // The row index in kFtpTypes is the type number the client reports, so the button at that
    // index starts checked; the check is set only here and is not refreshed when the page is
    // shown.
    for (int type = 0; type < static_cast<int>(std::size(kFtpTypes)); ++type) {
        const char* name = kFtpTypes[type][0];
        auto* option = new QRadioButton(tr(kFtpTypes[type][1]), types);
        option->setObjectName(name);
        option->setChecked(net_.FTPProxyType() == type);
        // The option buttons pass their own name to the network client.
        connect(option, &QRadioButton::clicked, this, [this, optionName = std::string(name)] {
            net_.SetFTPProxyType(optionName);
        });
        typeLayout->addWidget(option);
    }
    layout->addWidget(types);

    auto* more = new QFormLayout;
    dns_ = new QLineEdit(this);
    dns_->setObjectName("edDNS");
    more->addRow(tr("Name server"), dns_);
    pingType_ = new QComboBox(this);
    pingType_->setObjectName("cbPingType");
    pingType_->addItems({tr("Ping (ICMP echo)"), tr("Name lookup and HTTP request")});
    more->addRow(tr("Online test"), pingType_);
    layout->addLayout(more);
    layout->addStretch(1);
}

// Object names are built from the prefix, so "HTTP" gives chkUseHTTPProxy, edHTTPHost and
// chkHTTPRFC2617; every control is a child of the returned box.
QWidget* ProxyPage::MakeProxyBox(const QString& title, const QString& prefix, ProxyControls& controls) {
    auto* box = new QGroupBox(title, this);
    auto* form = new QFormLayout(box);
    controls.use = new QCheckBox(tr("Use a proxy"), box);
    controls.use->setObjectName("chkUse" + prefix + "Proxy");
    controls.host = new QLineEdit(box);
    controls.host->setObjectName("ed" + prefix + "Host");
    controls.port = new QLineEdit(box);
    controls.port->setObjectName("ed" + prefix + "Port");
    // The validator keeps typed text to whole numbers from 0 to 65535, but the box can still be
    // left empty, which FromControls reads as 0.
    controls.port->setValidator(new QIntValidator(0, 65535, controls.port));
    controls.user = new QLineEdit(box);
    controls.user->setObjectName("ed" + prefix + "User");
    controls.password = new QLineEdit(box);
    controls.password->setObjectName("ed" + prefix + "Password");
    controls.password->setEchoMode(QLineEdit::Password);
    controls.basicAuth = new QCheckBox(tr("Basic authentication"), box);
    controls.basicAuth->setObjectName("chk" + prefix + "RFC2617");
    form->addRow(controls.use);
    form->addRow(tr("Host"), controls.host);
    form->addRow(tr("Port"), controls.port);
    form->addRow(tr("User"), controls.user);
    form->addRow(tr("Password"), controls.password);
    form->addRow(controls.basicAuth);
    return box;
}

void ProxyPage::ToControls(const TProxyValues& values, ProxyControls& controls) {
    controls.use->setChecked(values.Use);
    controls.host->setText(ToQString(values.Host));
    controls.port->setText(QString::number(values.Port));
    controls.user->setText(ToQString(values.User));
    controls.password->setText(ToQString(values.Password));
    controls.basicAuth->setChecked(values.BasicAuth);
}

TProxyValues ProxyPage::FromControls(const ProxyControls& controls) {
    TProxyValues values;
    values.Use = controls.use->isChecked();
    // Host and port are trimmed, user and password are not; a port of " 8080 " gives 8080, while
    // an empty or unreadable one gives 0.
    values.Host = FromQString(controls.host->text().trimmed());
    bool ok = false;
    const int port = controls.port->text().trimmed().toInt(&ok);
    values.Port = ok ? port : 0;
    values.User = FromQString(controls.user->text());
    values.Password = FromQString(controls.password->text());
    values.BasicAuth = controls.basicAuth->isChecked();
    return values;
}

void ProxyPage::ProxySettingsToControls() {
    const TLoginData& login = net_.Login();
    ToControls(login.HTTP, http_);
    ToControls(login.FTP, ftp_);
    dns_->setText(ToQString(login.DNS));
    // Only a stored 1 picks the second entry; any other value shows as the first, index 0.
    pingType_->setCurrentIndex(login.PingType == 1 ? 1 : 0);
}

TLoginData ProxyPage::LoginFromControls() const {
    TLoginData login;
    login.HTTP = FromControls(http_);
    login.FTP = FromControls(ftp_);
    login.DNS = FromQString(dns_->text().trimmed());
    login.PingType = pingType_->currentIndex();
    return login;
}

void ProxyPage::ProxySettingsFromControls() { net_.SetLogin(LoginFromControls()); }

void ProxyPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only a show the program asks for reloads the controls; a spontaneous one, such as restoring
    // a minimised window, keeps unsaved edits. The snapshot is read back from the controls rather
    // than taken from the client, so a stored PingType of 2, shown as index 0, counts as
    // unchanged.
    if (!event->spontaneous()) {
        ProxySettingsToControls();
        shown_ = LoginFromControls();
    }
}

void ProxyPage::hideEvent(QHideEvent* event) {
    // Saving untouched controls would freeze the browser's proxy into the settings file.
    if (!event->spontaneous() && shown_ && !SameLogin(LoginFromControls(), *shown_)) {
        ProxySettingsFromControls();
        SaveNetworkLogin(settingsFile_, net_.Login());
    }
    // Clearing the snapshot on each non-spontaneous hide means a second hide without a show in
    // between saves nothing.
    if (!event->spontaneous())
        shown_.reset();
    QWidget::hideEvent(event);
}

}  // namespace qs
