/*
 * Reads facts about the workstation and the plant database, and writes a few helper rows. The
 * workstation names come from the environment or the host and need no connection. The lookups read
 * at most the first row of one statement; without a row, those that read the clock throw and the
 * others return a neutral value. The audit routine alone may run several statements and keeps
 * database failures from its caller.
 */
#include "data/Rotinas7.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Query.h"

#include <QDate>
#include <QSysInfo>

namespace {
// The computer name fits a 16-character buffer with its terminator.
constexpr int kNameBuffer = 15;
} // namespace

QString NomeComputador()
{
    QString name = QSysInfo::machineHostName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    // Only the part before the first dot counts: "linha-abate-03.planta.local" gives
    // "linha-abate-03". A leading dot is left alone, since cutting there would leave nothing.
    if (dot > 0)
        name.truncate(dot);
    return name.left(kNameBuffer);
}

QString NomeEstacaoTrabalho()
{
    QString name = qEnvironmentVariable("ClientName");
    const QString trimmed = name.trimmed();
    // The trimmed copy serves the tests only, so an accepted name keeps its outer spaces. "PC1" is
    // too short and falls back; "CONSOLE" passes, because the comparison minds case.
    if (trimmed.isEmpty() || trimmed == QLatin1String("Console") ||
        trimmed == QLatin1String("MS Sans Serif") || trimmed.size() < 4 || name.contains(QLatin1Char('?')) ||
        name.contains(QChar(0x00FF)))
        name = NomeComputador();
    return name.toUpper();
}

QString NomeEstacaoTrabalhoCurto()
{
    // The cut comes before the tests, so they judge the shortened name: "TERMINAL-EXPEDICAO-01"
    // becomes "TERMINAL-EXPEDI" and is accepted.
    QString name = qEnvironmentVariable("ClientName").left(kNameBuffer);
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("Console") ||
        trimmed == QLatin1String("MS Sans Serif") || trimmed.size() < 4)
        name = NomeComputador();
    return name.toUpper();
}

int EmpresaAtual(Connection& connection)
{
    Query query(connection, QStringLiteral("select KOLMA.PKG_KOLMA_GET_EMPRESA() EMPRESA from dual"));
    query.exec();
    // No row and a null company both come back as 0, so a caller cannot tell them apart.
    if (!query.next())
        return 0;
    const QVariant value = query.value(QStringLiteral("EMPRESA"));
    return value.isNull() ? 0 : value.toInt();
}

QDateTime DataHoraServidor(Connection& connection)
{
    // Truncated, as the plant's clock always was: LOCALTIMESTAMP(0) would round up to a second that
    // has not come yet.
    Query query(connection, QStringLiteral("SELECT date_trunc('second', LOCALTIMESTAMP) \"Data\" FROM DUAL"));
    query.exec();
    // There is no fallback to this computer's clock: the caller gets the server's time or an
    // exception.
    if (!query.next())
        throw DbError(QStringLiteral("O servidor não informou a data e hora."));
    return query.value(QStringLiteral("Data")).toDateTime();
}

QString UsuarioBanco(Connection& connection)
{
    // In PostgreSQL SESSION_USER stays the login of the session even after SET ROLE, which changes
    // only CURRENT_USER.
    Query query(connection, QStringLiteral("select SESSION_USER \"USER\" from dual"));
    query.exec();
    if (!query.next())
        return {};
    return query.value(QStringLiteral("USER")).toString();
}

UsuarioDataHora UsuarioEDataHoraServidor(Connection& connection)
{
    Query query(connection,
                QStringLiteral("select SESSION_USER \"USER\", date_trunc('second', LOCALTIMESTAMP) "
                               "\"Data\" from dual"));
    query.exec();
    if (!query.next())
        throw DbError(QStringLiteral("O servidor não informou a data e hora."));
    return {query.value(QStringLiteral("USER")).toString(), query.value(QStringLiteral("Data")).toDateTime()};
}

QVariant ConsultaValor(Connection& connection, const QString& table, const QString& column,
                       const QString& keyColumn, const QVariant& keyValue, const QString& condition)
{
    QString sql = QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table +
                  QStringLiteral(" WHERE ") + keyColumn + QStringLiteral(" = :1");
    // The parentheses hold the condition together: with "A = 1 OR B = 2" the key test still
    // applies to both sides of the OR.
    if (!condition.isEmpty())
        sql += QStringLiteral("\nAND (") + condition + QLatin1Char(')');
    Query query(connection, sql);
    query.bind(QStringLiteral("1"), keyValue);
    query.exec();
    if (!query.next())
        return {};
    const QVariant value = query.value(0);
    return QVariant(value.isNull() ? QString(QLatin1String("")) : value.toString());
}

QVariant LerConfiguracao(Connection& connection, const QString& column)
{
    Query query(connection, QStringLiteral("SELECT ") + column + QStringLiteral(" FROM KOLMA.CONFIG_KOLMA"));
    query.exec();
    if (!query.next())
        return {};
    const QVariant value = query.value(0);
    // The value keeps its own type here, unlike ConsultaValor's text, and a null that still
    // carries a type is turned into an invalid QVariant.
    return value.isNull() ? QVariant() : value;
}

void LimpaClausulaIn(Connection& connection, int chave)
{
    Query query(connection, QStringLiteral("DELETE FROM KOLMA.CLAUSULA_IN WHERE CHAVE = :Chave"));
    query.bind(QStringLiteral("Chave"), chave);
    query.exec();
}

void InsereClausulaIn(Connection& connection, int chave, const QVariant& valor)
{
    // Stays empty for a null value and for types outside the switch, such as bool or 64-bit
    // integers, which are then refused. The text also closes the column list opened in the INSERT
    // below.
    QString column;
    if (!valor.isNull()) {
        switch (valor.metaType().id()) {
        case QMetaType::Short:
        case QMetaType::Int:
        case QMetaType::UChar:
        case QMetaType::Float:
        case QMetaType::Double:
            column = QStringLiteral("NUMERO ) ");
            break;
        case QMetaType::QDate:
        case QMetaType::QDateTime:
            column = QStringLiteral("DATA )");
            break;
        case QMetaType::QString:
        case QMetaType::QByteArray:
            column = QStringLiteral("CARACTER ) ");
            break;
        default:
            break;
        }
    }
    if (column.isEmpty())
        throw AppError(QStringLiteral("Tipo de dado inválido!"));
    Query query(connection, QStringLiteral("INSERT INTO KOLMA.CLAUSULA_IN ( CHAVE , \n") + column +
                                QStringLiteral("\nVALUES ( :CHAVE , :DADOS )"));
    query.bind(QStringLiteral("CHAVE"), chave);
    // Each byte becomes the character of the same Latin-1 code, so 0xE7 is bound as "ç".
    query.bind(QStringLiteral("DADOS"), valor.metaType().id() == QMetaType::QByteArray
                                            ? QVariant(QString::fromLatin1(valor.toByteArray()))
                                            : valor);
    query.exec();
}

QString HexParaTexto(const QByteArray& hex)
{
    // For example "41004200" becomes the bytes 41 00 42 00 and then the text "AB".
    const qsizetype byteCount = hex.size() / 2;
    QByteArray bytes(byteCount, '\0');
    for (qsizetype i = 0; i < byteCount; ++i) {
        bool ok = false;
        const int value = hex.mid(i * 2, 2).toInt(&ok, 16);
        bytes[i] = ok ? char(value) : '\0';
    }
    // Two bytes make one character, so a leftover byte is dropped: "410042" gives only "A". The
    // loop below writes every position of the uninitialized text.
    const qsizetype charCount = byteCount / 2;
    QString text(charCount, Qt::Uninitialized);
    for (qsizetype i = 0; i < charCount; ++i) {
        // Without uchar, a byte of 0x80 or more could be sign-extended and fill the high half with
        // ones.
        const auto low = uchar(bytes.at(i * 2));
        const auto high = uchar(bytes.at(i * 2 + 1));
        text[i] = QChar(ushort(low | (high << 8)));
    }
    return text;
}

void GravaLogAuditoria(Connection& connection, const QString& cracha, const QString& idLote,
                       const QString& idRegistro)
{
    try {
        // Inside a caller's transaction a savepoint keeps a failing insert from spoiling it.
        const bool guarded = connection.inTransaction();
        if (guarded)
            Query(connection, QStringLiteral("SAVEPOINT log_auditoria")).exec();
        try {
            // A null switch or an empty CONFIG_KOLMA makes the comparison null, and then no row is
            // inserted.
            Query insert(connection,
                         // The configuration's switch read in the same statement: one round trip per save.
                         QStringLiteral(
                             "insert into KOLMA.LOG_KOLMA (USUARIO, DATA, FORM, ACTION, OBSERVACAO)\n"
                             "    select SESSION_USER, date_trunc('second', LOCALTIMESTAMP), :form, "
                             ":action, :log\n"
                             "     where (SELECT ativa_log_auditoria FROM KOLMA.CONFIG_KOLMA LIMIT 1) = 0"));
            insert.bind(QStringLiteral("form"), QStringLiteral("F_ClassificacaoFinal"));
            insert.bind(QStringLiteral("action"), QStringLiteral("UPDATE"));
            const QString log = QStringLiteral("ID_LOTE_ABATE:") + idLote +
                                QStringLiteral("; ID_REGISTRO_ABATE:") + idRegistro +
                                QStringLiteral("; Codigo de Barras:") + cracha;
            insert.bind(QStringLiteral("log"), log);
            insert.exec();
            if (guarded)
                Query(connection, QStringLiteral("RELEASE SAVEPOINT log_auditoria")).exec();
        } catch (const DbError&) {
            // PostgreSQL refuses further statements in a transaction after an error; going back to
            // the savepoint lets the caller continue with its earlier changes intact.
            if (guarded)
                Query(connection, QStringLiteral("ROLLBACK TO SAVEPOINT log_auditoria")).exec();
        }
    } catch (const AppError&) {
        // The audit log never stops the work.
    }
}
