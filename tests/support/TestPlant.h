#pragma once

#include "data/Connection.h"

#include <QString>
#include <QVariant>
#include <memory>

class TGlobal_Library;

// A private plant database for one test executable, cloned from the template built by the
// plant_template fixture, with its own operator login (granted KOLMA_USER). Dropped at the end.
class TestPlant {
public:
    TestPlant();
    ~TestPlant();
    TestPlant(const TestPlant&) = delete;
    TestPlant& operator=(const TestPlant&) = delete;

    const QString& databaseName() const { return m_database; }
    // SERVER NAME as the module takes it.
    QString serverName() const;
    const QString& operatorUser() const { return m_operator; }
    const QString& operatorPassword() const { return m_operatorPassword; }
    // The settings text of DBSyncXE for the operator login.
    QString settingsText(const QString& company = QStringLiteral("1")) const;

    // The module's data module connected as the operator, as DBSyncXE connects it, and made the
    // module's Global_Library while the caller keeps it.
    std::unique_ptr<TGlobal_Library> openLibrary(const QString& company = QStringLiteral("1")) const;

    // A superuser session on the test database (no plant session steps).
    Connection& admin() { return *m_admin; }
    void exec(const QString& sql, const QVariantMap& params = {});
    QVariant scalar(const QString& sql, const QVariantMap& params = {});

    // Keeps a copy of these tables' rows; restoreTables() puts them back (without the plant's
    // triggers stamping them again), so each test starts from the same rows.
    void keepTables(const QStringList& tables);
    void restoreTables();

    // Creates another login role granted KOLMA_USER; dropped with the plant.
    void createOperator(const QString& name, const QString& password);

    static QString randomPassword(int length = 16);

private:
    static std::unique_ptr<Connection> adminConnection(const QString& name, const QString& database);

    QString m_database;
    QString m_operator;
    QString m_operatorPassword;
    QStringList m_extraRoles;
    QStringList m_keptTables;
    std::unique_ptr<Connection> m_admin;
};
