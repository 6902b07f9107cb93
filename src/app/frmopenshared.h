// The "Open Shared Project" window: where a project shared on a database server is, and who
// opens it; builds the server address and opens it as the project.
#pragma once

#include "app/form.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace quirelle {

// What the window asks for a shared project.
struct ServerLogin
{
    QString host; // a name, an address, or the folder of the server's local socket ("/...")
    QString port; // empty: the server's usual port
    QString database;
    QString user;     // empty: the user name the system gives
    QString password; // empty: none, or the one .pgpass or PGPASSWORD gives
    QString tls;      // one of tlsModes(); empty: the library's default
};

// The ways to use TLS the client library offers ("sslmode"), the default first.
const QStringList& tlsModes();

// The server address for `login`: "postgresql://user:password@host:port/database?sslmode=...",
// each part encoded as an address takes it; a socket folder goes as "host=" after the "?".
QString serverAddress(const ServerLogin& login);

class frmOpenShared final : public Form, public SingleInstance<frmOpenShared>
{
    Q_OBJECT

public:
    frmOpenShared();
    // Shows the window, the boxes filled from the shared project last opened (never a password).
    void populate();

private:
    void cmdOpen_Click();

    QLineEdit* txtHost;
    QLineEdit* txtPort;
    QLineEdit* txtDatabase;
    QLineEdit* txtUser;
    QLineEdit* txtPassword;
    QComboBox* cboTls;
    QPushButton* cmdOpen;
    QPushButton* cmdCancel;
};

} // namespace quirelle
