/*
 * Reverses the classification in the first row of Q_CarcacasClassificadas through a database
 * function, once the operator agrees. A click reads that row three times: as it was displayed,
 * after a fresh read, and after the question is answered. A difference between two readings ends
 * in a notice with nothing reversed. The database call has its own transaction, and the lists are
 * read again afterwards, also when an AppError was raised.
 */
#include "addressing/EstornoClassificacao.h"

#include "addressing/TelaEnderecamento.h"
#include "data/AppError.h"
#include "data/Connection.h"
#include "data/Query.h"
#include "station/workstation/EstacaoClassificacao.h"

EstornoClassificacao::EstornoClassificacao(EstacaoClassificacao& estacao, TelaEnderecamento& tela)
    : e(estacao), m_tela(tela)
{
}

QString EstornoClassificacao::sqlEstorno()
{
    return QStringLiteral(
        "SELECT kolma_pec.pkg_registro_abate_estornar_classificacao_final(:p_id_registro_abate, :p_banda)");
}

QString EstornoClassificacao::mensagemNadaEstornar()
{
    return QStringLiteral("Atenção! Não existem classificações a serem estornadas!");
}

QString EstornoClassificacao::perguntaEstorno()
{
    return QStringLiteral("Confirma o Estorno da Última Classificação realizada ?");
}

QString EstornoClassificacao::mensagemListaMudou()
{
    return QStringLiteral(
        "Atenção! A lista de Carcaças Classificadas mudou (outra classificação foi gravada). "
        "Nada foi estornado: confira a lista e estorne novamente.");
}

EstornoClassificacao::Linha EstornoClassificacao::primeiraLinha() const
{
    const ListaDados& l = e.progresso.Q_CarcacasClassificadas;
    // A closed or empty list gives a Linha with a null id, which bEstornoClick takes as nothing to
    // reverse.
    if (!l.ativa() || l.linhas() == 0)
        return {};
    return {l.valor(0, QStringLiteral("ID_REGISTRO_ABATE")), l.valor(0, QStringLiteral("BANDA")).toString()};
}

void EstornoClassificacao::bEstornoClick()
{
    const Linha vista = primeiraLinha();
    QString falha;
    try {
        e.progresso.reabrirCarcacasClassificadas();
        const Linha atual = primeiraLinha();
        // Tested before the comparison, so a list that has just become empty gets the
        // nothing-to-reverse notice and not the changed-list one.
        if (atual.idRegistroAbate.isNull()) {
            m_tela.alerta(mensagemNadaEstornar(), 12);
        } else if (!(atual == vista)) {
            m_tela.alerta(mensagemListaMudou(), 12);
        } else if (m_tela.confirmar(perguntaEstorno())) {
            // The list refreshes itself while the question waits: the row must still be first.
            e.progresso.reabrirCarcacasClassificadas();
            if (primeiraLinha() == atual)
                estornar(atual);
            else
                m_tela.alerta(mensagemListaMudou(), 12);
        }
    } catch (const AppError& erro) {
        falha = erro.message();
    }
    // The refresh has its own try, so it also runs after a failed reversal. When both parts fail,
    // the first message is the one shown.
    try {
        atualizar();
    } catch (const AppError& erro) {
        if (falha.isEmpty())
            falha = erro.message();
    }
    if (!falha.isEmpty())
        m_tela.erro(falha);
}

void EstornoClassificacao::estornar(const Linha& linha)
{
    Connection& c = e.conexao();
    c.beginTransaction();
    try {
        Query estorno(c, sqlEstorno());
        estorno.bind(QStringLiteral("p_id_registro_abate"), linha.idRegistroAbate.toInt());
        estorno.bind(QStringLiteral("p_banda"), linha.banda);
        estorno.exec();
        c.commit();
    } catch (...) {
        // Rolling back before the rethrow lets bEstornoClick read the lists again outside the
        // failed transaction.
        c.rollback();
        throw;
    }
}

void EstornoClassificacao::atualizar()
{
    e.progresso.reabrirCarcacasClassificadas();
    if (atualizarEnderecos)
        atualizarEnderecos();
    if (e.progresso.Q_UltimaClassificacao.ativa())
        e.progresso.Q_UltimaClassificacao.reabrir(e.conexao());
}
