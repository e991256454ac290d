// The record validation of the save, run while the working copy is posted: the values shown
// resolved, the age, gender and chronology rules, the weighing link and the weighing update.
#include "data/Connection.h"
#include "data/Query.h"
#include "data/Rotinas7.h"
#include "station/save/GravacaoClassificacao.h"
#include "station/save/RegrasGravacao.h"
#include "station/save/VinculoPesagem.h"
#include "station/workstation/EstacaoClassificacao.h"
#include "station/workstation/StationUi.h"

namespace {
const QString kIdRegistroAbate = QStringLiteral("ID_REGISTRO_ABATE");
const QString kDescricao = QStringLiteral("DESCRICAO");

// Null, empty and blank-only texts all count as nothing shown.
bool vazio(const QVariant& v)
{
    return v.isNull() || v.toString().trimmed().isEmpty();
}

// Null becomes 0, so in the comparisons below a missing identifier and 0 are the same thing.
int numero(const QVariant& v)
{
    return v.isNull() ? 0 : v.toInt();
}

// An identifier looked up by the text shown: ConsultaValor's lookup.
struct Resolucao {
    // The first three fields and condicao go into the statement as plain text, so they must stay
    // constants of the code; only valor is bound.
    QString tabela;
    QString coluna;
    // The column matched against valor: usually the description, but an identifier column works as
    // well.
    QString comparada;
    QVariant valor;
    // Extra filter joined with AND; empty when the lookup has none.
    QString condicao;
};

// Every lookup in one round trip, each as ConsultaValor reads it (the first row); null where
// nothing is shown or nothing matches. Tables, columns and conditions are constants; the texts are
// bound.
QList<QVariant> resolver(Connection& c, const QList<Resolucao>& resolucoes)
{
    // One select list holds all the lookups, so the list passed in must have at least one entry.
    QString sql = QStringLiteral("SELECT ");
    for (qsizetype i = 0; i < resolucoes.size(); ++i) {
        const Resolucao& r = resolucoes.at(i);
        if (i > 0)
            sql += QStringLiteral(",\n       ");
        // Each lookup is a scalar subquery, so one without a match gives null in its own column
        // and leaves the others alone. LIMIT 1 keeps several matches from failing the statement.
        // The entry at index 4 for the age becomes (SELECT ID_IDADE FROM KOLMA_PEC.IDADE WHERE
        // DESCRICAO = :V4 LIMIT 1) V4.
        sql += QStringLiteral("(SELECT ") + r.coluna + QStringLiteral(" FROM ") + r.tabela +
               QStringLiteral(" WHERE ") + r.comparada + QStringLiteral(" = :V") + QString::number(i);
        // The parentheses keep an OR inside the condition from escaping the match on the text.
        if (!r.condicao.isEmpty())
            sql += QStringLiteral(" AND (") + r.condicao + QLatin1Char(')');
        sql += QStringLiteral(" LIMIT 1) V") + QString::number(i);
    }
    Query q(c, sql);
    for (qsizetype i = 0; i < resolucoes.size(); ++i) {
        const QVariant& valor = resolucoes.at(i).valor;
        // A blank text is bound as null, and equality with null matches no row.
        q.bind(QStringLiteral("V") + QString::number(i), vazio(valor) ? QVariant() : valor);
    }
    q.exec();
    QList<QVariant> ids;
    const bool linha = q.next();
    for (qsizetype i = 0; i < resolucoes.size(); ++i) {
        const QVariant achado = linha ? q.value(int(i)) : QVariant();
        // The result has one entry for each lookup, in the same order, which lets the caller read
        // it by position. Identifiers come out as int, and whatever was not found as a null
        // QVariant.
        ids << (vazio(resolucoes.at(i).valor) || vazio(achado) ? QVariant() : QVariant(achado.toInt()));
    }
    return ids;
}
} // namespace

// Runs as one ordered pass: values are resolved and checked first, the weighing is linked next,
// then the columns are written, and last the weighing is updated from those columns. Later steps
// read what earlier ones left in cds, in e.vEndereco and in m_classePesagem, so moving a step
// changes what the following ones see. Some rules refuse the save, while the document age and
// chronology rules only record an anomaly.
void GravacaoClassificacao::validaRegistro(CachedDataSet& cds)
{
    // A half another station classified meanwhile is left as it is.
    if (m_recusadoPorOutraEstacao)
        return;
    Connection& c = e.conexao();
    const ParametrosClassificacao& p = e.Q_Parametros;
    ListasReferencia& l = e.listas;
    const QVariant idRegistro = cds.value(kIdRegistroAbate);
    // The half is either "B" or something else: "A" and "AB" both follow the half A path below.
    const bool bandaB = e.vBanda == QLatin1String("B");
    const bool painelIdade = m_tela.painelIdadeVisivel();
    const bool campoEndereco = m_tela.campoEnderecoVisivel();

    // 1. The values shown, resolved.
    const Resolucao porQualidade =
        p.utilizaClassAutoCarcaca() == 1
            ? Resolucao{QStringLiteral("KOLMA_PEC.QUALIDADE_CARCACA"),
                        QStringLiteral("ID_QUALIDADE_CARCACA"),
                        QStringLiteral("ID_CLASSIFICACAO"),
                        cds.value(bandaB ? QStringLiteral("ID_CLASSIFICACAO_AUTO_B")
                                         : QStringLiteral("ID_CLASSIFICACAO_AUTO")),
                        {}}
            : Resolucao{QStringLiteral("KOLMA_PEC.QUALIDADE_CARCACA"),
                        QStringLiteral("ID_QUALIDADE_CARCACA"),
                        kDescricao,
                        l.Q_Qualidade.valor(kDescricao),
                        {}};
    // The order here fixes the positions read below: quality, species, destination, carcass type,
    // age. A new lookup goes at the end, or the indexes have to move with it.
    const QList<QVariant> ids = resolver(
        c, {porQualidade,
            {QStringLiteral("KOLMA_PEC.ESPECIE_GADO"), QStringLiteral("ID_ESPECIE_GADO"), kDescricao,
             l.Q_Especie.valor(kDescricao), QStringLiteral("ATIVO = 1")},
            {QStringLiteral("KOLMA_PEC.TIPIFICACAO_GADO"),
             QStringLiteral("ID_TIPIFICACAO_GADO"),
             kDescricao,
             l.Q_Tipificacao.valor(kDescricao),
             {}},
            {QStringLiteral("KOLMA_PEC.TIPIFICACAO_CARCACA"), QStringLiteral("ID_TIPIFICACAO_CARCACA"),
             kDescricao, l.Q_TipiicacaoCarcaca.valor(kDescricao), QStringLiteral("ATIVO = 1")},
            {QStringLiteral("KOLMA_PEC.IDADE"),
             QStringLiteral("ID_IDADE"),
             kDescricao,
             l.Q_Idade.valor(kDescricao),
             {}}});
    const QVariant& qualidade = ids.at(0);
    // Species and age are copies, not references like the others, because step 3 may replace them.
    QVariant especie = ids.at(1);
    const QVariant& destino = ids.at(2);
    const QVariant& tipificacaoCarcaca = ids.at(3);
    QVariant idade = ids.at(4);
    // Set on every pass, to null when no callback is installed, so an address from an earlier
    // carcass does not stay behind.
    e.vEndereco = enderecoEscolhido ? enderecoEscolhido() : QVariant();

    // 2. Position of the address.
    if (!e.vEndereco.isNull() && p.utilizaEnderecoClassFinal() && validaPosicaoEndereco) {
        if (Recusa recusa = validaPosicaoEndereco())
            recusar(std::move(recusa));
    }

    // 3. No species shown: the record's, with the first age band of it.
    if (especie.isNull()) {
        l.abrirEspecies(cds.value(QStringLiteral("ID_LOTE_ABATE")), p.confirmarGeneroClasFinal(),
                        cds.value(QStringLiteral("SEXO")).toString(),
                        cds.value(QStringLiteral("ID_ESPECIE")));
        especie = l.Q_Especie.valor(QStringLiteral("ID_ESPECIE_GADO")); // the age list followed it
        // Row 0 of the age list, which the species just opened has refilled; the age resolved
        // above may belong to another species.
        idade = l.Q_Idade.valor(0, QStringLiteral("ID_IDADE"));
    }

    // 4, 5. Every value must be there.
    if (destino.isNull() || tipificacaoCarcaca.isNull() || qualidade.isNull() ||
        (painelIdade && idade.isNull()) || (campoEndereco && e.vEndereco.isNull()))
        recusar([this] { m_ui.avisoFixo(QStringLiteral("Informe Todas as Classificações !")); });

    const QVariant idadeRegistro = cds.value(QStringLiteral("ID_IDADE"));
    // With the age panel hidden the age never counts as changed, which switches off both the
    // document rule and the chronology rule. A record without an age compares as 0, so choosing
    // age 3 for it is a change.
    const bool idadeMudou = painelIdade && numero(idade) != numero(idadeRegistro);
    // The chosen band's limits, from the age list.
    const auto faixaEscolhida = [&] {
        // Built only where a rule needs it, and after step 3, so it sees the final age. An age
        // missing from the list leaves both limits at 0.
        RegrasGravacao::FaixaIdade faixa;
        faixa.idIdade = idade;
        if (l.Q_Idade.localizar(QStringLiteral("ID_IDADE"), idade)) {
            faixa.mesesInicio = l.Q_Idade.valor(QStringLiteral("MESES_INICIO")).toDouble();
            faixa.mesesFim = l.Q_Idade.valor(QStringLiteral("MESES_FIM")).toDouble();
        }
        return faixa;
    };

    // 6. The identification document's age.
    const int idDia = numero(cds.value(QStringLiteral("ID_DIA")));
    // An ID_DIA of null or 0 means there is no document to compare with.
    if (idadeMudou && idDia != 0) {
        const QString motivo = RegrasGravacao::motivoIdadeDocumento();
        e.consultas.abrirMotivoDesclassifica(motivo, numero(cds.value(QStringLiteral("ID_DESTINO_ABATE"))));
        const ListaDados& md = e.consultas.Q_MotivoDesclassifica;
        // The reason is not set to disqualify for this destination, so the ages are not compared.
        // The record's reason is cleared only when its anomaly history is empty; otherwise it may
        // still stand for another anomaly.
        if (md.linhas() == 0 || numero(md.valor(QStringLiteral("DESCLASSIFICA"))) == 0) {
            e.consultas.abrirHistoricoAnomalia(numero(idRegistro));
            if (e.consultas.Q_HistoricoAnomalia.linhas() == 0)
                cds.setValue(QStringLiteral("MOTIVO_DESCLASSIFICACAO"), QVariant());
        } else {
            const RegrasGravacao::FaixaIdade faixa = faixaEscolhida();
            e.consultas.abrirBuscaDIA(idDia);
            const ListaDados& dia = e.consultas.Q_BuscaDIA;
            RegrasGravacao::IdadeDocumento documento;
            documento.idadeMeses = dia.valor(QStringLiteral("IDADE_MESES")).toDouble();
            documento.idIdadeDocumento = dia.valor(QStringLiteral("ID_IDADE"));
            // A disagreement does not stop the save; it leaves an anomaly row for the half being
            // saved.
            if (!RegrasGravacao::IdadeDocumentoConfere(
                    documento, faixa, p.inteiro(QStringLiteral("UTILIZA_TOLERANCIA_DESCL_IDADE")),
                    p.valor(QStringLiteral("TOLERANCIA_MES")).toDouble()))
                RegrasGravacao::InsereAnomalia(c, idRegistro, motivo, e.vBanda);
        }
    }

    // 7. Age band and gender.
    e.consultas.abrirValidaIdadeGenero(numero(especie), numero(idade));
    // No row means this species and age may not go together. The record is closed before the
    // refusal is raised.
    if (e.consultas.Q_ValidaIdadeGenero.linhas() == 0) {
        e.registro.fechar();
        recusar([this] { m_ui.aviso(QStringLiteral("Idade não permitida para o Gênero Informado! ")); });
    }

    // 8. Chronology of the eligibility.
    const QString motivoCronologia = cds.value(QStringLiteral("MOTIVO_DESCLASS_CRONOLOGIA")).toString();
    // The rule runs only when the plant applies it at this point ("FIN"), the record demands it, a
    // reason is given and the age was changed here.
    if (p.texto(QStringLiteral("PONTO_DESCLASS_CRONOLOGIA")) == QLatin1String("FIN") &&
        numero(cds.value(QStringLiteral("EXIGENCIA_CRONOLOGIA"))) == 1 && !motivoCronologia.isEmpty() &&
        idadeMudou) {
        const RegrasGravacao::FaixaIdade faixa = faixaEscolhida();
        // The band's upper end decides. With a maximum of 30 months, a band of 31 to 36 is out
        // because 36 is above 30; with a minimum of 24 the same band would pass.
        if (RegrasGravacao::CronologiaForaDaFaixa(cds.value(QStringLiteral("MES_MININO_CRONOLOGIA")),
                                                  cds.value(QStringLiteral("MES_MAXIMO_CRONOLOGIA")),
                                                  faixa.mesesFim)) {
            e.consultas.abrirMotivoDesclassifica(motivoCronologia,
                                                 numero(cds.value(QStringLiteral("ID_DESTINO_ABATE"))));
            const ListaDados& md = e.consultas.Q_MotivoDesclassifica;
            if (md.linhas() > 0 && numero(md.valor(QStringLiteral("DESCLASSIFICA"))) == 1) {
                // Deleted first because the delete covers both halves: afterwards the reason
                // stands once, for the half just saved.
                RegrasGravacao::ExcluiAnomalias(c, idRegistro, motivoCronologia);
                RegrasGravacao::InsereAnomalia(c, idRegistro, motivoCronologia, e.vBanda);
            }
        }
    }

    // 9. Weighing link.
    VinculoPesagem::Entrada entrada;
    entrada.idLoteAbate = numero(cds.value(QStringLiteral("ID_LOTE_ABATE")));
    entrada.banda = e.vBanda;
    entrada.codigoEmpresa = e.empresa();
    entrada.estacao = e.ObterEstacaoTrabalho();
    entrada.utilizaDesclassificacaoBanda = p.utilizaDesclassificacaoBanda() ? 1 : 0;
    entrada.modoClassificacaoFinal = p.modoClassificacaoFinal();
    // A weighing the record already holds; when it is not 0 the link keeps it instead of looking
    // for a free one.
    entrada.idCarcacaPesagemRegistro = m_pesagemRegistro;
    const VinculoPesagem::Vinculo vinculo = VinculoPesagem::VinculaPesagem(c, entrada);
    if (vinculo.recusado()) {
        e.registro.fechar();
        // The message is copied into the lambda, so it does not depend on vinculo still being
        // alive when the notice is shown.
        recusar([this, mensagem = vinculo.mensagem] { m_ui.aviso(mensagem); });
    }
    // Reset before the link result is read, so the class of the previous carcass cannot reach the
    // nomenclature search in step 12.
    m_classePesagem = 0;
    if (vinculo.resultado == VinculoPesagem::Resultado::Vinculado) {
        cds.setValue(QStringLiteral("ID_CARCACA_PESAGEM"), vinculo.idCarcacaPesagem);
        m_classePesagem = vinculo.idClassificacaoPesagem;
        if (enderecoDaPesagem)
            enderecoDaPesagem(vinculo.idEnderecoAlmoxarifado, vinculo.idEnderecoAlmoxarifadoB);
    }

    // 10. The record's columns.
    cds.setValue(QStringLiteral("ID_ESPECIE"), especie);
    cds.setValue(QStringLiteral("ID_TIPIFICACAO_CARCACA"), tipificacaoCarcaca);
    // Cleared only here, after the position and completeness checks have used the address the
    // operator chose. Cleared any earlier, a visible address field would make step 5 refuse the
    // save.
    if (e.consultas.utilizaPlanoArmazenagem() == 1)
        e.vEndereco = QVariant(); // the storage plan addresses the carcass
    // Each half writes its own set of columns, so saving half B leaves the destination, quality
    // and address of half A as they were. Only half B takes its user and time from the server
    // here.
    if (!bandaB) {
        cds.setValue(QStringLiteral("CLASSIFICADO"), 1);
        cds.setValue(QStringLiteral("USUARIO_CLASSIFICACAO"), QVariant());
        cds.setValue(QStringLiteral("ID_TIPIFICACAO"), destino);
        cds.setValue(QStringLiteral("ID_QUALIDADE"), qualidade);
        cds.setValue(QStringLiteral("ID_ENDERECO_ALMOXARIFADO"), e.vEndereco);
    } else {
        cds.setValue(QStringLiteral("CLASSIFICADO_BANDA_B"), 1);
        const UsuarioDataHora agora = UsuarioEDataHoraServidor(c);
        cds.setValue(QStringLiteral("USUARIO_CLASS_BANDA_B"), agora.usuario);
        cds.setValue(QStringLiteral("DATA_CLASS_BANDA_B"), agora.dataHora);
        cds.setValue(QStringLiteral("ID_TIPIFICACAO_B"), destino);
        cds.setValue(QStringLiteral("ID_QUALIDADE_B"), qualidade);
        cds.setValue(QStringLiteral("ID_ENDERECO_ALMOXARIFADO_B"), e.vEndereco);
    }
    cds.setValue(QStringLiteral("ULTIMO_PONTO_ATUALIZADO"), QStringLiteral("FIN"));
    cds.setValue(QStringLiteral("ULTIMA_BANDA_CLASSIFICADA"), e.vBanda);
    // A null age is not written, so the record keeps the one it has, for instance when the age
    // panel is hidden.
    if (!idade.isNull())
        cds.setValue(QStringLiteral("ID_IDADE"), idade);

    // 11. Chamber capacity, as it reads now (the chamber is taken right before the commit).
    if (campoEndereco && validaCapacidadeCamara) {
        if (Recusa recusa = validaCapacidadeCamara())
            recusar(std::move(recusa));
    }

    // 12. Weighing update, weight class and nomenclature.
    const QVariant pesagem = cds.value(QStringLiteral("ID_CARCACA_PESAGEM"));
    if (numero(pesagem) != 0) {
        // Filled from cds after step 10, so the weighing receives the same values the record is
        // about to be posted with. Taken before that step, they would be the old ones.
        VinculoPesagem::Classificacao dados;
        dados.banda = e.vBanda;
        dados.idCarcacaPesagem = pesagem;
        dados.idEspecie = cds.value(QStringLiteral("ID_ESPECIE"));
        dados.idTipificacao = cds.value(QStringLiteral("ID_TIPIFICACAO"));
        dados.idTipificacaoB = cds.value(QStringLiteral("ID_TIPIFICACAO_B"));
        dados.idTipificacaoCarcaca = cds.value(QStringLiteral("ID_TIPIFICACAO_CARCACA"));
        dados.idQualidade = cds.value(QStringLiteral("ID_QUALIDADE"));
        dados.idQualidadeB = cds.value(QStringLiteral("ID_QUALIDADE_B"));
        dados.idEnderecoAlmoxarifado = cds.value(QStringLiteral("ID_ENDERECO_ALMOXARIFADO"));
        dados.idEnderecoAlmoxarifadoB = cds.value(QStringLiteral("ID_ENDERECO_ALMOXARIFADO_B"));
        dados.idIdade = cds.value(QStringLiteral("ID_IDADE"));
        // 0 tells the update to keep the warehouse code the weighing already has.
        dados.codigoAlmoxarifado = codigoAlmoxarifado ? codigoAlmoxarifado() : 0;
        const int classe = VinculoPesagem::AtualizaPesagem(c, dados, e.empresa());
        // A result of 0 means no class fits the total weight; the class that came with the link
        // then stays.
        if (classe > 0)
            m_classePesagem = classe;
        if (e.RacaControlaClassificacao(numero(cds.value(QStringLiteral("ID_RACA"))))) {
            // Runs after the class is settled, because m_classePesagem is one of the search keys.
            // Without a match the record's nomenclature is left alone.
            const QVariant nomenclatura = VinculoPesagem::BuscaNomenclatura(
                c, e.empresa(), dados.idEspecie, dados.idIdade, dados.idQualidade, m_classePesagem);
            if (!nomenclatura.isNull())
                cds.setValue(QStringLiteral("ID_NOMENCLATURA_ABATE"), nomenclatura);
        }
    }
}
