/*
 * Keeps noted quality occurrences in memory until a save writes them to the database. Adding and
 * removing share one lookup by occurrence id and band, and the deletion flag decides which of the
 * two a call to adicionar does. alterada goes out after the list has changed, so a slot reads the
 * new rows. inserir drains the list through the connection it is given and neither commits nor
 * rolls back, so the transaction belongs to the caller.
 */
#include "station/save/OcorrenciasPendentes.h"

#include "data/Query.h"

OcorrenciasPendentes::OcorrenciasPendentes(QObject* parent) : QObject(parent) {}

// The flag is set before the signal, so a slot that reads modoExclusao() gets the new value. The
// signal goes out even when the mode stays the same.
void OcorrenciasPendentes::ativaDesativaModoExclusao(bool ativo)
{
    m_modoExclusao = ativo;
    Q_EMIT modoExclusaoAlterado(ativo);
}

// Ids are compared as numbers, so 7 and the text "7" match, and a null id counts as 0. The band
// must be equal: a row for "AB" is not found when looking for "A".
int OcorrenciasPendentes::procurar(const QVariant& idOcorrenciaQualidade, const QString& banda) const
{
    for (int i = 0; i < m_linhas.size(); ++i) {
        const Linha& linha = m_linhas.at(i);
        if (linha.banda == banda &&
            linha.idOcorrenciaQualidade.toLongLong() == idOcorrenciaQualidade.toLongLong())
            return i;
    }
    return -1;
}

OcorrenciasPendentes::Resultado OcorrenciasPendentes::adicionar(const QVariant& idOcorrenciaQualidade,
                                                                const QString& codigo, const QString& banda)
{
    const int existente = procurar(idOcorrenciaQualidade, banda);
    if (m_modoExclusao) {
        if (existente >= 0) {
            m_linhas.removeAt(existente);
            Q_EMIT alterada();
        }
        ativaDesativaModoExclusao(false);
        // existente still holds the index found before the removal, so it tells the two results
        // apart.
        return existente >= 0 ? Resultado::Removida : Resultado::NaoLocalizada;
    }
    if (existente >= 0)
        return Resultado::Duplicada;
    m_linhas << Linha{idOcorrenciaQualidade, banda, codigo};
    Q_EMIT alterada();
    return Resultado::Adicionada;
}

QString OcorrenciasPendentes::mensagem(Resultado resultado, const QString& codigo, const QString& banda)
{
    switch (resultado) {
    case Resultado::Duplicada:
        return QStringLiteral("Operação não permitida! Já adicionado a ocorrência ") + codigo +
               QStringLiteral(" para a banda ") + banda + QStringLiteral(". Por favor verifique. ");
    case Resultado::NaoLocalizada:
        return QStringLiteral("Operação não permitida! Não localizado a Ocorrência ") + codigo +
               QStringLiteral(" para a banda ") + banda + QStringLiteral(". Por favor verifique. ");
    default:
        return {};
    }
}

void OcorrenciasPendentes::remover(int linha)
{
    // removeAt needs a valid index; -1 or a row past the end changes nothing and sends no signal.
    if (linha < 0 || linha >= m_linhas.size())
        return;
    m_linhas.removeAt(linha);
    Q_EMIT alterada();
}

void OcorrenciasPendentes::limpar()
{
    if (m_linhas.isEmpty())
        return;
    m_linhas.clear();
    Q_EMIT alterada();
}

void OcorrenciasPendentes::restaurar(const QList<Linha>& linhas)
{
    if (m_linhas.size() == linhas.size())
        return;
    m_linhas = linhas;
    Q_EMIT alterada();
}

void OcorrenciasPendentes::inserir(Connection& connection, const QVariant& idRegistroAbate,
                                   const QString& vBanda)
{
    while (!m_linhas.isEmpty()) {
        // Taken by value because the row leaves the list before its insert runs. Rows after a
        // failed one stay pending.
        const Linha linha = m_linhas.takeFirst();
        Q_EMIT alterada();
        Query insert(connection,
                     QStringLiteral("INSERT INTO KOLMA_PEC.REGISTRO_ABATE_OCORRENCIA\n"
                                    "  (ID_REGISTRO_ABATE_OCORRENCIA, ID_REGISTRO_ABATE,\n"
                                    "   ID_OCORRENCIA_QUALIDADE, BANDA)\n"
                                    "VALUES (nextval('KOLMA_PEC.SQ_REGISTRO_ABATE_OCORRENCIA'),\n"
                                    "        :ID_REGISTRO_ABATE, :ID_OCORRENCIA_QUALIDADE, :BANDA)"));
        insert.bind(QStringLiteral("ID_REGISTRO_ABATE"), idRegistroAbate);
        insert.bind(QStringLiteral("ID_OCORRENCIA_QUALIDADE"), linha.idOcorrenciaQualidade);
        // With vBanda "B", a row noted for "A" is written as "B"; with "AB" it is written as "A".
        const bool inteira = vBanda == QLatin1String("AB");
        insert.bind(QStringLiteral("BANDA"), inteira ? linha.banda : vBanda);
        insert.exec();
    }
}
