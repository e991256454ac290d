/*
 * Drives one line station from start-up to save without a window. The constructor opens the
 * session and runs the start-up steps in order; each ler call then builds a reader packet, looks
 * the label up and clicks save. The outcome comes back through shared state: the wrapped callback
 * sets comitou, and tela collects the messages.
 */
#include "support/EstacaoSemTela.h"

#include "data/AppError.h"
#include "station/input/ReaderPacket.h"
#include "trace/EnvioEcoTrace.h"

EstacaoSemTela::EstacaoSemTela(const QString& servidor, const QString& usuario, const QString& senha)
{
    // One instance may live at a time: the pointer is global, and the destructor sets it to null.
    Global_Library = &library;
    Connection& c = library.DBXConnection;
    c.setDatabase(servidor);
    c.setUserName(usuario);
    c.setPassword(senha);
    c.setParam(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1"));
    c.open();
    e = std::make_unique<EstacaoClassificacao>(c, tela);
    e->criar();
    e->prepararInicio();
    e->lerDataAbate();
    e->abrirLinhaProducao();
    e->lerTipoSequenciaAbate();
    e->abrirParametros();
    e->lerUltimoCracha();
    e->carregarPadroesUltimaClassificacao();
    tela.idade = e->Q_Parametros.informarIdade();
    gravacao = std::make_unique<GravacaoClassificacao>(*e, tela, tela);
    rastreabilidade =
        std::make_unique<RastreabilidadeGravacao>(*gravacao, *e, std::make_unique<EnvioEcoTrace>());
    rastreabilidade->abrirTestaMetodo();
    // The first step after a commit, then the hand-off's check.
    gravacao->enviaRastreabilidade = [this, confere = gravacao->enviaRastreabilidade] {
        // The flag is set first, so it stays set even when confere throws.
        comitou = true;
        confere();
    };
    formato = IdentificationText::format(e->Q_Parametros.metodoIdentificaAnimalAbate());
}

EstacaoSemTela::~EstacaoSemTela()
{
    Global_Library = nullptr;
}

EstacaoSemTela::Resultado EstacaoSemTela::ler(const QString& cracha, const QString& banda)
{
    tela.mensagens.clear();
    comitou = false;
    // Badge 1234, slaughter day 15 March 2025 and half A give 123415032025A.
    const QString pacote = cracha + e->dataAbate().toString(QStringLiteral("ddMMyyyy")) + banda;
    const ReaderPacket lido = ReaderPacket::decide(pacote, formato, e->dataAbate());
    tela.cracha = lido.kept;
    e->vBanda = lido.fields.banda;
    try {
        if (!e->AbreRegistroAbate(IdentificationText::lookupKey(lido.fields.badge, formato), e->vBanda))
            return Resultado::JaLida;
    } catch (const AppError& erro) {
        // The screen shows a failed lookup's text.
        tela.mensagens << erro.message();
        return Resultado::Recusada;
    }
    // Outside the try: unlike a failed lookup, an exception from here on reaches the caller.
    e->registro.editar();
    gravacao->B_GravaClick();
    return comitou ? Resultado::Salva : Resultado::Recusada;
}
