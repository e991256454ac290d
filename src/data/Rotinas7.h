#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

class Connection;

// Shared routines of the module. Each runs its statement on a short-lived query.

// Workstation name: the terminal client's name ("ClientName") or this computer's, upper case.
QString NomeEstacaoTrabalho();
// Variant used by the label jobs: at most 15 characters of ClientName, no "?"/"ÿ" test.
QString NomeEstacaoTrabalhoCurto();
// This computer's name as the workstation tables know it (at most 15 characters).
QString NomeComputador();

int EmpresaAtual(Connection& connection);
QDateTime DataHoraServidor(Connection& connection);
QString UsuarioBanco(Connection& connection);
// Both of the above in one round trip, for a save that stamps its row with them.
struct UsuarioDataHora {
    QString usuario;
    QDateTime dataHora;
};
UsuarioDataHora UsuarioEDataHoraServidor(Connection& connection);

// First column of the first row as text (empty for a null value), or a null QVariant when there
// is no row. Table, columns and condition are constants of the calling code; the key is bound.
QVariant ConsultaValor(Connection& connection, const QString& table, const QString& column,
                       const QString& keyColumn, const QVariant& keyValue, const QString& condition = {});
// A column of KOLMA.CONFIG_KOLMA (first row); null when the value is null or there is no row.
QVariant LerConfiguracao(Connection& connection, const QString& column);

void LimpaClausulaIn(Connection& connection, int chave);
// NUMERO for numbers, DATA for dates, CARACTER for text; anything else: "Tipo de dado inválido!".
void InsereClausulaIn(Connection& connection, int chave, const QVariant& valor);

// Hexadecimal digit pairs read as UTF-16 little-endian text; an odd last digit is ignored and a
// pair that is not hexadecimal counts as the byte 0.
QString HexParaTexto(const QByteArray& hex);

// One audit row when the configuration's ativa_log_auditoria is 0; never raises.
void GravaLogAuditoria(Connection& connection, const QString& cracha, const QString& idLote,
                       const QString& idRegistro);
