// The parts of a shared project's server address, as the user gives them and as the program
// names the project: building an address from them and reading them back from one.
#pragma once

#include <QString>
#include <QStringList>

namespace quirelle::db {

struct ServerLogin
{
    QString host; // a name, an address, or the folder of the server's local socket ("/...")
    QString port; // empty: the server's usual port
    QString database;
    QString user;     // empty: the user name the system gives
    QString password; // empty: none, or the one .pgpass or PGPASSWORD gives
    QString tls;      // one of tlsModes(); empty: the library's default
};

// The ways to use TLS the client library offers ("sslmode"), its default first.
const QStringList& tlsModes();

// The address for `login`: "postgresql://user:password@host:port/database?sslmode=...", each part
// encoded as an address takes it; a socket folder goes as "host=" after the "?".
QString serverAddress(const ServerLogin& login);

// The parts of an address (its password left out).
ServerLogin serverLogin(const QString& address);

// How the program names a shared project: "postgresql://user@host/database" (with the port when
// one is given), neither a password nor the connection's settings.
QString sharedProjectName(const QString& address);

} // namespace quirelle::db
