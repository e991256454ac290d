/*
 * Plugs the chamber addressing into the save of a half: the constructor fills callbacks on
 * GravacaoClassificacao, which calls them as the save goes along. The early checks run first and
 * clear the state of the previous save; the destination check and the reservation then work inside
 * the transaction. Refusals travel back as closures and questions as a pending record, so the
 * operator is not kept waiting on a dialog while locks are held. An accepted question leaves its
 * reasons in m_motivos, and the repeated run of the save picks them up there.
 */
#include "addressing/EnderecamentoGravacao.h"

#include "addressing/DestinoCamara.h"
#include "addressing/Enderecamento.h"
#include "addressing/MotivosDesclassificacao.h"
#include "addressing/TelaEnderecamento.h"
#include "data/AppError.h"
#include "data/Connection.h"
#include "data/Rotinas7.h"
#include "station/save/GravacaoClassificacao.h"
#include "station/workstation/EstacaoClassificacao.h"

#include <utility>

namespace {
const QString kIdEndereco = QStringLiteral("ID_ENDERECO_ALMOXARIFADO");

// Null, blank text and zero all mean "no address" or "no species" here. An integer 0 converts to
// "0" and is caught by the last test, while 12 counts as a value.
bool semValor(const QVariant& v)
{
    return v.isNull() || v.toString().trimmed().isEmpty() || v.toString() == QLatin1String("0");
}
} // namespace

// The callbacks capture this, so the save object must outlive this one, and only one such object
// may serve a given save object at a time: a second would overwrite the callbacks, and the first
// to be destroyed would clear them.
EnderecamentoGravacao::EnderecamentoGravacao(EstacaoClassificacao& estacao, GravacaoClassificacao& gravacao,
                                             Enderecamento& enderecamento, TelaEnderecamento& tela)
    : e(estacao), m_gravacao(gravacao), m_end(enderecamento), m_tela(tela)
{
    GravacaoClassificacao& g = m_gravacao;
    g.validaEnderecos = [this] { return validaEnderecos(); };
    g.enderecoEscolhido = [this] { return enderecoEscolhido(); };
    g.validaPosicaoEndereco = [this] { return validaPosicaoEndereco(); };
    g.validaCapacidadeCamara = [this] { return validaCapacidadeCamara(); };
    g.reservaCamara = [this] { return reservaCamara(); };
    g.enderecoDaPesagem = [this](const QVariant& a, const QVariant& b) { enderecoDaPesagem(a, b); };
    g.codigoAlmoxarifado = [this] { return m_end.codigoAlmoxarifado(); };
    g.validaDestinoCamara = [this] { validaDestinoCamara(); };
    g.perguntaAposTransacao = [this] { return perguntaAposTransacao(); };
    g.perguntaPendente = [this] { return m_pendente.has_value(); };
    g.registrosATravar = [this] { return registrosATravar(); };
    g.atualizaEnderecoAposAplicar = [this] { atualizaEnderecoAposAplicar(); };
    g.reabrePainelCamara = [this] {
        // The transaction may already be refused by the server: a stale panel is no failure.
        try {
            atualizaPainelCamara();
        } catch (const AppError&) {
        }
    };
    g.atualizaPainelCamara = [this] {
        // The mark left by a successful reservation is used once: taking it here makes the
        // following refresh read the panel again.
        const QVariant reservado = std::exchange(m_painelReservado, QVariant());
        // The reread is skipped only when the list still stands on the reserved address. Reserved
        // 7 with row 7 current keeps the panel; if the list has moved to 9, or has no current row,
        // the panel is refreshed.
        if (reservado.isNull() || m_end.Q_Endereco.linhaAtual() < 0 ||
            m_end.enderecoAtual().toInt() != reservado.toInt())
            atualizaPainelCamara();
    };
}

// Empties the callbacks so that the save object, which lives on, cannot call into a destroyed
// object.
EnderecamentoGravacao::~EnderecamentoGravacao()
{
    GravacaoClassificacao& g = m_gravacao;
    g.validaEnderecos = nullptr;
    g.enderecoEscolhido = nullptr;
    g.validaPosicaoEndereco = nullptr;
    g.validaCapacidadeCamara = nullptr;
    g.reservaCamara = nullptr;
    g.enderecoDaPesagem = nullptr;
    g.codigoAlmoxarifado = nullptr;
    g.validaDestinoCamara = nullptr;
    g.perguntaAposTransacao = nullptr;
    g.perguntaPendente = nullptr;
    g.registrosATravar = nullptr;
    g.atualizaEnderecoAposAplicar = nullptr;
    g.reabrePainelCamara = nullptr;
    g.atualizaPainelCamara = nullptr;
}

int EnderecamentoGravacao::banda() const
{
    return e.Q_Parametros.utilizaDesclassificacaoBanda() ? 1 : 0;
}

// True when the destination check can stop the save with a question, which needs both the
// parameter and a visible address list. The capacity check and the panel refresh use it to decide
// whether an extra read is worthwhile.
bool EnderecamentoGravacao::perguntaDestinoPossivel() const
{
    return e.Q_Parametros.inteiro(QStringLiteral("VALIDA_DESTINO_CAMARA")) == 1 &&
           m_tela.listaEnderecoVisivel();
}

// Runs at the start of a save, never on the repeat after a question: it drops m_motivos, so the
// repeat would lose the operator's answer and ask again. Returns true when there is nothing to
// check, and false once a check has shown its message.
bool EnderecamentoGravacao::validaEnderecos()
{
    m_posicaoConferida = QVariant();
    m_painelReservado = QVariant();
    // A new save: no answer of an earlier one counts.
    m_pendente.reset();
    m_motivos.reset();
    m_enderecoMudou = false;
    m_naoLiberadaAvisada = false;
    const QVariant endereco = enderecoEscolhido();
    if (semValor(endereco))
        return true;
    if (!m_end.F_ValidaEnderecamentoBloqueado(endereco))
        return false;
    // Without a species the position and product checks are skipped as well; m_posicaoConferida
    // then stays null, so validaPosicaoEndereco does its own read later.
    const QVariant descricaoEspecie = e.listas.Q_Especie.valor(QStringLiteral("DESCRICAO"));
    if (semValor(descricaoEspecie))
        return true;
    // The species list of this save's lookup holds the active species with their keys: the row
    // shown is the one the description names.
    const QVariant especie = e.listas.Q_Especie.valor(QStringLiteral("ID_ESPECIE_GADO"));
    if (semValor(especie))
        return true;
    const ParametrosClassificacao& p = e.Q_Parametros;
    if (p.utilizaEnderecoClassFinal()) {
        if (!m_end.F_ValidaPosicaoEndereco(endereco, banda(), p.modoClassificacaoFinal()))
            return false;
        // Remembers the address that passed, which spares validaPosicaoEndereco a second read of
        // the same position.
        m_posicaoConferida = endereco;
    }
    return m_end.F_ValidaEndereco(especie, endereco);
}

// Descriptions repeat across warehouses and among inactive addresses: the row the operator chose
// is the list's current one, which the field shows.
QVariant EnderecamentoGravacao::enderecoEscolhido() const
{
    const QString texto = m_tela.textoEndereco();
    const ListaDados& lista = m_end.Q_Endereco;
    // Text that differs from the current row's description was typed or left over, and yields no
    // address rather than the id of a row the operator does not see.
    if (texto.isEmpty() || lista.linhaAtual() < 0 ||
        lista.valor(QStringLiteral("DESCRICAO")).toString() != texto)
        return {};
    const QVariant id = m_end.enderecoAtual();
    return semValor(id) ? QVariant() : QVariant(id.toInt());
}

GravacaoClassificacao::Recusa EnderecamentoGravacao::validaPosicaoEndereco()
{
    // The earlier result holds only for the same address. If 7 was checked and the save now stores
    // into 9, the rules are read again.
    if (!m_posicaoConferida.isNull() && m_posicaoConferida.toInt() == e.vEndereco.toInt())
        return {};
    return mostrar(Enderecamento::regraPosicao(
        m_end.lerPosicao(e.vEndereco, banda(), e.Q_Parametros.modoClassificacaoFinal())));
}

// Takes the address from the weighing when the station does not choose it. With half "A",
// addresses 5 and 8 give 5, and an empty first address falls back to 8; half "B" looks only at the
// second. When neither applies, e.vEndereco keeps its value.
void EnderecamentoGravacao::enderecoDaPesagem(const QVariant& enderecoA, const QVariant& enderecoB)
{
    if (e.Q_Parametros.utilizaEnderecoClassFinal())
        return;
    if (e.vBanda != QLatin1String("B") && !semValor(enderecoA))
        e.vEndereco = enderecoA.toInt();
    else if (!semValor(enderecoB))
        e.vEndereco = enderecoB.toInt();
}

GravacaoClassificacao::Recusa EnderecamentoGravacao::validaCapacidadeCamara()
{
    // When the address field is hidden, reservaCamara does nothing, so the read below is then the
    // only capacity test and must not be skipped.
    if (e.vEndereco.isNull())
        return {};
    // The reservation reads the same capacity under the chamber lock before the commit. Read it
    // here too only when the chamber destination check may ask the operator in between, who
    // should not answer for a chamber that is already full.
    if (!perguntaDestinoPossivel() && m_tela.campoEnderecoVisivel())
        return {};
    // The half's own share is left at 0, so a RESTANTE of 0 already refuses and 1 passes.
    if (!m_end.capacidadeEsgotada(e.vEndereco, e.dataAbate(), banda()))
        return {};
    return mostrar(Enderecamento::Recusa{Enderecamento::mensagemCapacidadeEsgotada(), false, true});
}

GravacaoClassificacao::Recusa EnderecamentoGravacao::reservaCamara()
{
    if (e.vEndereco.isNull() || !m_tela.campoEnderecoVisivel())
        return {};
    const ParametrosClassificacao& p = e.Q_Parametros;
    Enderecamento::Reservando reserva;
    reserva.idEndereco = e.vEndereco;
    reserva.dataAbate = e.dataAbate();
    reserva.utilizaDesclassificacaoBanda = banda();
    reserva.modoClassificacaoFinal = p.modoClassificacaoFinal();
    reserva.validaPosicao = p.utilizaEnderecoClassFinal();
    reserva.idEspecieGado = e.registro.valor(QStringLiteral("ID_ESPECIE"));
    // Names the half already written, so that the position counts leave its own row out and it
    // does not compete with itself for a place.
    reserva.metade = {e.registro.valor(QStringLiteral("ID_REGISTRO_ABATE")).toInt(), e.vBanda};
    // Cleared before the call: a refusal, or an AppError while waiting for the chamber lock, must
    // not leave a mark that suppresses the next panel refresh.
    m_painelReservado = QVariant();
    const std::optional<Enderecamento::Recusa> recusa = m_end.reservar(reserva);
    if (!recusa)
        m_painelReservado = reserva.idEndereco;
    return mostrar(recusa);
}

// Turns a refusal into a closure the caller runs once the transaction has ended; an empty one
// means no refusal. The refusal and the address are copied, since e.vEndereco may have changed by
// then.
GravacaoClassificacao::Recusa
EnderecamentoGravacao::mostrar(const std::optional<Enderecamento::Recusa>& recusa)
{
    if (!recusa)
        return {};
    return [this, r = *recusa, endereco = e.vEndereco] {
        if (r.capacidade) {
            m_tela.alerta(r.texto, 18);
            reabreListaNoEndereco(endereco);
            m_tela.focarCampoEndereco();
        } else if (r.painel) {
            m_tela.avisoPainel(r.texto);
        } else {
            m_tela.avisoRotulo(r.texto);
        }
    };
}

// Reopening puts the list on its first row, so the address is located again afterwards. With
// painelSempre the panel follows the current address even if the field is empty; otherwise an
// empty field leaves the panel alone.
void EnderecamentoGravacao::reabreListaNoEndereco(const QVariant& idEndereco, bool painelSempre)
{
    m_end.abrirEnderecos(e.empresa(), e.dataAbate());
    if (!idEndereco.isNull())
        m_end.Q_Endereco.localizar(kIdEndereco, idEndereco);
    if (painelSempre)
        m_end.atualizarPainelCamara(m_end.enderecoAtual(), e.dataAbate(), banda());
    else if (!m_tela.textoEndereco().isEmpty())
        atualizaPainelCamara();
}

// Inside the transaction: the check reads the address as it is with this half on it. Nothing is
// asked here: a question rolls the save back and is asked once no lock is held; the save then
// runs again and, when the check still asks the same, the chosen reasons are recorded under the
// locks.
void EnderecamentoGravacao::validaDestinoCamara()
{
    if (!m_tela.listaEnderecoVisivel())
        return;
    DestinoCamara::Entrada entrada;
    entrada.dataAbate = e.dataAbate();
    entrada.idEndereco = e.vEndereco;
    entrada.idRegistroAbate = e.registro.valor(QStringLiteral("ID_REGISTRO_ABATE"));
    entrada.banda = e.vBanda;
    const DestinoCamara::Resultado r = DestinoCamara::avaliar(e.conexao(), entrada);
    // The check can run twice in one save, before and after a question; the flag keeps the notice
    // to one.
    if (r.camaraNaoLiberada && !m_naoLiberadaAvisada) {
        m_naoLiberadaAvisada = true;
        m_gravacao.avisarAposTransacao(
            [this] { m_tela.avisoPainel(DestinoCamara::mensagemCamaraNaoLiberada()); });
    }
    if (r.pergunta.isEmpty())
        return;
    ContextoMotivos contexto;
    contexto.prioridade = r.prioridadeMotivos;
    contexto.siglaDestino = r.siglaDestino;
    contexto.siglaMenorPrioridade = r.siglaMenorPrioridade;
    contexto.dataAbate = e.dataAbate();
    // The reasons refer to the list's current address, and to the save's own address only when the
    // list has none.
    contexto.idEndereco = m_end.enderecoAtual().isNull() ? e.vEndereco : m_end.enderecoAtual();
    contexto.idRegistroAbate = entrada.idRegistroAbate;
    contexto.banda = e.vBanda;
    // An answer counts only for the same question in the same context. If another station's save
    // changes the destination code between the two runs, the operator is asked afresh.
    if (m_motivos && m_respondida == r.pergunta && mesmoContexto(m_motivos->contexto(), contexto)) {
        // Any result but EnderecoMudou lets the save go on. That one falls through to a new
        // question, and the flag makes perguntaAposTransacao explain why first.
        if (m_motivos->gravar() != MotivosDesclassificacao::Resultado::EnderecoMudou)
            return;
        m_enderecoMudou = true;
    }
    m_pendente = Pendente{r.pergunta, contexto};
    e.vConfirmaTransacao = false;
}

// Ids are compared as integers, so 12 and "12" match and null equals 0. The slaughter date is not
// compared.
bool EnderecamentoGravacao::mesmoContexto(const ContextoMotivos& a, const ContextoMotivos& b)
{
    return a.prioridade == b.prioridade && a.siglaDestino == b.siglaDestino &&
           a.siglaMenorPrioridade == b.siglaMenorPrioridade && a.idEndereco.toInt() == b.idEndereco.toInt() &&
           a.idRegistroAbate.toInt() == b.idRegistroAbate.toInt() && a.banda == b.banda;
}

// Returns true only when the operator confirmed and the reasons dialog was accepted, which is when
// the save should run again. Any other outcome leaves m_motivos empty, so no half-given answer can
// be recorded.
bool EnderecamentoGravacao::perguntaAposTransacao()
{
    if (!m_pendente)
        return false;
    // Taken out before the dialogs open, so perguntaPendente already reports false while they are
    // shown.
    const Pendente pendente = *std::exchange(m_pendente, std::nullopt);
    m_motivos.reset();
    m_respondida.clear();
    if (std::exchange(m_enderecoMudou, false))
        m_tela.avisoPainel(MotivosDesclassificacao::mensagemEnderecoMudou());
    if (!m_tela.confirmar(pendente.pergunta)) {
        m_tela.focarListaEndereco();
        return false;
    }
    auto motivos = std::make_unique<MotivosDesclassificacao>(e.conexao(), pendente.contexto);
    if (!m_tela.motivosDesclassificacao(*motivos))
        return false;
    // Reasons and question text are stored together, because validaDestinoCamara accepts the
    // answer only if both match.
    m_motivos = std::move(motivos);
    m_respondida = pendente.pergunta;
    return true;
}

// Gives the records touched by the chosen reasons, so the repeated save can lock them ahead of
// recording. Empty until a question has been accepted; two halves of one record give its id twice.
QList<int> EnderecamentoGravacao::registrosATravar() const
{
    QList<int> registros;
    if (m_motivos) {
        for (const MotivosDesclassificacao::Metade& metade : m_motivos->metades())
            registros << metade.idRegistroAbate;
    }
    return registros;
}

void EnderecamentoGravacao::atualizaEnderecoAposAplicar()
{
    if (m_end.Q_Endereco.linhas() == 0)
        return;
    // The list goes to the stored address (the station's panel follows a row that moves).
    if (!e.vEndereco.isNull() && m_end.enderecoAtual().toInt() != e.vEndereco.toInt())
        m_end.Q_Endereco.localizar(kIdEndereco, e.vEndereco);
    // The panel with this half counted matters now only under the destination check's question;
    // else the reservation reads it under the chamber lock, or the refresh after the commit does.
    if (perguntaDestinoPossivel())
        atualizaPainelCamara();
}

void EnderecamentoGravacao::atualizaPainelCamara()
{
    m_end.atualizarPainelCamaraAtual(e.dataAbate(), banda());
}
