/*
 * Keeps the station's state and rules between the screen and the database. criar reads the
 * workstation name and the company before the peripheral parameters, which are looked up for that
 * station. The start-up steps then set the slaughter date, parameters and printer port, and
 * position the lists on the last classification. After that, LocalizaRegistroAbate turns a badge
 * text into a key, and AbreRegistroAbate opens the record and refreshes what depends on it. Both
 * use m_dataAbate and Q_Parametros, so the date and the parameters must be in place before the
 * first badge.
 */
#include "station/workstation/EstacaoClassificacao.h"

#include "data/Query.h"
#include "data/Rotinas7.h"
#include "station/input/IdentificationText.h"
#include "station/workstation/StationUi.h"
#include "station/workstation/TEstacaoNaoEncontrada.h"

namespace {
const QString kIdEspecie = QStringLiteral("ID_ESPECIE");
const QString kIdLoteAbate = QStringLiteral("ID_LOTE_ABATE");
} // namespace

EstacaoClassificacao::EstacaoClassificacao(Connection& connection, StationUi& ui, QObject* parent)
    : QObject(parent), cdsParametroBalanca(connection), registro(connection), listas(connection),
      consultas(connection), progresso(connection), m_connection(connection), m_ui(ui)
{
    // The filter is a callback rather than a fixed value, so a later change of date or company
    // reaches the progress lists without setting it again.
    progresso.setFiltro([this] {
        return ListasProgresso::Filtro{empresa(), m_dataAbate, classificadoDif()};
    });
}

// --- Creation ---------------------------------------------------------------------------------

void EstacaoClassificacao::criar()
{
    // Without this reset a second creation would get the name cached by the first.
    m_estacaoLida = false;
    estacaoTrabalho.clear();
    ObterEstacaoTrabalho();
    v_DEFAULT_COMPANY = EmpresaAtual(m_connection);
    parametroPeriferico =
        TParametrizacaoPeriferico::CarregarParametrosPeriferico(m_connection, empresa(), estacaoTrabalho);
    VerificaTerminalDIF();
}

QString EstacaoClassificacao::ObterEstacaoTrabalho()
{
    // A flag marks the name as read, so even an empty name is fetched only once.
    if (!m_estacaoLida) {
        estacaoTrabalho = NomeEstacaoTrabalho();
        m_estacaoLida = true;
    }
    return estacaoTrabalho;
}

bool EstacaoClassificacao::VerificaTerminalDIF()
{
    // Only the value 1 marks a DIF terminal; the parameters must be loaded first, as criar does.
    FVerificaTerminalDIF = parametroPeriferico.terminalDIF == 1;
    return FVerificaTerminalDIF;
}

// --- Start-up ---------------------------------------------------------------------------------

QString EstacaoClassificacao::mensagemTipoSequenciaAbate()
{
    return QStringLiteral(
        "Atenção! Parâmetro \"Tipo Sequência Abate\" não informado nas configurações globais do "
        "sistema");
}

QString EstacaoClassificacao::perguntaPortaImpressora()
{
    return QStringLiteral("Selecione a porta da Impressora") + QString(17, QLatin1Char(' '));
}

void EstacaoClassificacao::prepararInicio()
{
    // The traceability hand-off opens its method test (Q_TestaMetodo) here.
    vBanda = QStringLiteral("AB");
    // Values left from an earlier start-up are dropped here. The "AB" above lasts until a badge
    // with its own reading replaces vBanda.
    progresso.vAtualizarScroll = false;
    vCodigoBarraUSB.clear();
    vEndereco = QVariant();
}

void EstacaoClassificacao::lerDataAbate()
{
    // One reading of the server's clock gives both the start time and the slaughter date, so the
    // two cannot fall on different days and the workstation's clock plays no part.
    m_dataHoraInicio = DataHoraServidor(m_connection);
    setDataAbate(m_dataHoraInicio.date());
}

void EstacaoClassificacao::setDataAbate(const QDate& data)
{
    m_dataAbate = data;
    // The signal goes out on every call, even when the date is the same as before.
    Q_EMIT dataAbateMudou();
}

void EstacaoClassificacao::abrirLinhaProducao()
{
    consultas.abrirLinhaProducao(EmpresaAtual(m_connection), DataHoraServidor(m_connection));
}

void EstacaoClassificacao::lerTipoSequenciaAbate()
{
    vTipoSequenciaAbate = LerConfiguracao(m_connection, QStringLiteral("TIPO_SEQUENCIA_ABATE"));
    // An empty text is what the original database stores as null.
    if (vTipoSequenciaAbate.isNull() || vTipoSequenciaAbate.toString().trimmed().isEmpty()) {
        // Cleared before the throw, so that code running after the failure finds a null and not a
        // text of blanks.
        vTipoSequenciaAbate = QVariant();
        throw AppError(mensagemTipoSequenciaAbate());
    }
}

void EstacaoClassificacao::abrirParametros()
{
    Q_Parametros.abrir(m_connection, empresa());
    // This is a copy taken at opening; it changes only when the parameters are opened again
    // through here.
    solicita_senha_class_final = Q_Parametros.SOLICITA_SENHA_CLASS_FINAL();
}

bool EstacaoClassificacao::usaEnderecamento() const
{
    // Addressing needs both the parameter on and no storage plan in use, so the parameters must be
    // open before this is asked.
    return Q_Parametros.utilizaEnderecoClassFinal() && consultas.utilizaPlanoArmazenagem() == 0;
}

bool EstacaoClassificacao::paisComListas()
{
    // The codes are compared as text: a missing setting becomes an empty string and matches no
    // country, and a code stored with spaces or leading zeros does not match either.
    return LerConfiguracao(m_connection, QStringLiteral("codigo_pais_empresa")).toString() ==
           QString::number(ListasProgresso::kCodigoPaisListas);
}

void EstacaoClassificacao::configurarPortasImpressora()
{
    // The first matching handler wins, so the specific types stand before AppError. A station
    // without a row only gives a notice and the start-up goes on; other errors stop it.
    try {
        cdsParametroBalanca.abrir(empresa(), estacaoTrabalho);
        if (!cdsParametroBalanca.temLinha())
            throw TEstacaoNaoEncontrada(estacaoTrabalho);
        // The operator is asked only while no port is stored. With port and printer count both
        // null, the chosen port and a count of 1 are saved; a count of 2 already there is left as
        // it is.
        if (cdsParametroBalanca.valor(QStringLiteral("PORTA_IMPRESSORA_1")).isNull()) {
            const QString escolhida = m_ui.perguntarPorta(perguntaPortaImpressora());
            QVariantMap valores{{QStringLiteral("PORTA_IMPRESSORA_1"), escolhida}};
            if (cdsParametroBalanca.valor(QStringLiteral("QTDE_IMPRESSORAS_ESTACAO")).isNull())
                valores.insert(QStringLiteral("QTDE_IMPRESSORAS_ESTACAO"), 1);
            cdsParametroBalanca.gravar(valores);
        }
    } catch (const TEstacaoNaoEncontrada& naoEncontrada) {
        m_ui.avisoFixo(naoEncontrada.message());
    } catch (const SilentAbort&) {
        // Rethrown untouched to keep its type; the handler below would turn it into an ordinary
        // error with a message.
        throw;
    } catch (const AppError& error) {
        throw AppError(error.message());
    }
}

QString EstacaoClassificacao::sqlUltimoCracha(bool porEmpresa)
{
    // The REPLACE cuts the sequence off the badge: badge "123/45" with sequence 45 gives "123". A
    // null classificado_dif counts as 0.
    QString sql =
        QStringLiteral("SELECT /*PRG# 7415*/ REPLACE(R.CRACHA,'/'||R.SEQUENCIA_ABATE,'') ULTIMO_CRACHA\n"
                       "  FROM KOLMA_PEC.REGISTRO_ABATE R\n"
                       " WHERE R.DATA_ABATE = :DATA_ABATE\n"
                       "   and COALESCE(r.classificado_dif,0) = :classificado_dif \n");
    if (porEmpresa)
        sql += QStringLiteral("   AND R.CODIGO_EMPRESA = :CODIGO_EMPRESA \n");
    sql += QStringLiteral("   AND R.SEQUENCIA_ABATE = (SELECT MAX(R1.SEQUENCIA_ABATE)\n"
                          "                            FROM KOLMA_PEC.REGISTRO_ABATE R1\n"
                          "                           WHERE R1.DATA_ABATE = :DATA_ABATE\n");
    // The company filter goes into both the outer query and the MAX, or into neither. With
    // sequences counted per company, a filter in one place only could take the highest sequence of
    // one company and look for it in another.
    if (porEmpresa)
        sql += QStringLiteral("                          AND R1.CODIGO_EMPRESA = :CODIGO_EMPRESA \n");
    sql += QStringLiteral("                             AND R1.DATA_CLASSIFICACAO IS NOT NULL\n"
                          "                             AND R1.USUARIO_CLASSIFICACAO IS NOT NULL)");
    return sql;
}

// When nothing classified is found for the date, vCracha keeps the value it had.
void EstacaoClassificacao::lerUltimoCracha()
{
    Query query(m_connection, sqlUltimoCracha(sequenciaPorEmpresa()));
    query.bind(QStringLiteral("DATA_ABATE"), m_dataAbate);
    query.bind(QStringLiteral("classificado_dif"), classificadoDif());
    query.bind(QStringLiteral("CODIGO_EMPRESA"), empresa());
    query.exec();
    if (query.next())
        vCracha = query.value(QStringLiteral("ULTIMO_CRACHA")).toString();
}

QString EstacaoClassificacao::sqlUltimaClassificacao(bool porEmpresa)
{
    // The day: today when anything was classified today, else yesterday. The server's time is
    // truncated to the second: LOCALTIMESTAMP(0) rounds up, into tomorrow in the last half second.
    const QString agora = QStringLiteral("date_trunc('second', LOCALTIMESTAMP)");
    // With three records classified today the CASE gives today; with none it gives today minus one
    // day, without checking that yesterday has any. Each arg call fills every %1 of its own
    // literal, which is why the last one needs a single call for two places.
    const QString dia =
        QStringLiteral("CASE (select count(1)\n"
                       "        from  kolma_pec.registro_abate\n"
                       "       where data_abate = kolma.to_date(%1)\n")
            .arg(agora) +
        (porEmpresa ? QStringLiteral("         and codigo_empresa = :codigo_empresa\n") : QString()) +
        QStringLiteral("         and classificado = 1) WHEN 0 THEN (kolma.to_date(%1) - 1) "
                       "ELSE kolma.to_date(%1) END")
            .arg(agora);
    QString sql = QStringLiteral("SELECT   r.id_especie ,\n"
                                 "         r.id_tipificacao_carcaca,\n"
                                 "         r.id_tipificacao,\n"
                                 "         r.id_qualidade ,\n"
                                 "         r.id_idade,\n"
                                 "         r.id_lote_abate\n"
                                 "     FROM KOLMA_PEC.REGISTRO_ABATE R\n"
                                 "      WHERE    R.DATA_ABATE = ") +
                  dia + QLatin1Char('\n');
    if (porEmpresa)
        sql += QStringLiteral("   AND R.CODIGO_EMPRESA = :CODIGO_EMPRESA\n");
    sql += QStringLiteral("        AND R.SEQUENCIA_ABATE = (SELECT MAX(R1.SEQUENCIA_ABATE)\n"
                          "                                 FROM KOLMA_PEC.REGISTRO_ABATE R1\n"
                          "                                WHERE R1.CLASSIFICADO = 1\n");
    if (porEmpresa)
        sql += QStringLiteral("                              AND R1.CODIGO_EMPRESA = :CODIGO_EMPRESA\n");
    // The same day expression stands in both the outer query and the MAX. LOCALTIMESTAMP is fixed
    // for the whole transaction, so the two agree even when midnight passes while the query runs.
    sql += QStringLiteral("                                  AND R1.DATA_ABATE = ") + dia + QLatin1Char(')');
    return sql;
}

// Returns the first row as column name to value; an empty map is how the caller learns that there
// is no earlier classification.
QVariantMap EstacaoClassificacao::ultimaClassificacao()
{
    Query query(m_connection, sqlUltimaClassificacao(sequenciaPorEmpresa()));
    query.bind(QStringLiteral("CODIGO_EMPRESA"), empresa());
    query.exec();
    QVariantMap linha;
    if (query.next()) {
        for (int i = 0; i < query.fields().size(); ++i)
            linha.insert(query.fields().at(i).name, query.value(i));
    }
    return linha;
}

bool EstacaoClassificacao::carregarPadroesUltimaClassificacao()
{
    // Destination, typification and quality open in any case: an automatic save resolves the
    // values they show. Species and age bands follow the record read.
    listas.abrirQualidade();
    listas.abrirTipificacao();
    listas.abrirTipificacaoCarcaca();
    const QVariantMap ultima = ultimaClassificacao();
    // Species and age lists are not opened on this path, because both need values from the record
    // that was not found.
    if (ultima.isEmpty())
        return false;
    listas.abrirEspecies(ultima.value(kIdLoteAbate), 0, QStringLiteral("M"));
    listas.abrirIdade(ultima.value(kIdEspecie));
    // What an automatic save uses until the operator changes it.
    listas.Q_Especie.localizar(QStringLiteral("ID_ESPECIE_GADO"), ultima.value(kIdEspecie));
    // The lists name their keys differently from the record, so each search pairs the list's
    // column with the record's value. Each list must already be open, as there is nothing to
    // position on before that.
    listas.Q_Tipificacao.localizar(QStringLiteral("ID_TIPIFICACAO_GADO"),
                                   ultima.value(QStringLiteral("ID_TIPIFICACAO")));
    listas.Q_Qualidade.localizar(QStringLiteral("ID_QUALIDADE_CARCACA"),
                                 ultima.value(QStringLiteral("ID_QUALIDADE")));
    listas.Q_TipiicacaoCarcaca.localizar(QStringLiteral("ID_TIPIFICACAO_CARCACA"),
                                         ultima.value(QStringLiteral("ID_TIPIFICACAO_CARCACA")));
    listas.Q_Idade.localizar(QStringLiteral("ID_IDADE"), ultima.value(QStringLiteral("ID_IDADE")));
    return true;
}

// --- Slaughter record -------------------------------------------------------------------------

EstacaoClassificacao::Localizacao EstacaoClassificacao::LocalizaRegistroAbate(QString& textoCracha)
{
    const IdentificationText::Format formato =
        IdentificationText::format(Q_Parametros.metodoIdentificaAnimalAbate());
    // textoCracha is a reference, so the caller also sees the rewritten entry, and a failed lookup
    // logs it in this form.
    if (formato == IdentificationText::Format::LabelBarcode)
        textoCracha = IdentificationText::typedEntry(textoCracha);
    const IdentificationText::Fields campos = IdentificationText::read(textoCracha, formato, m_dataAbate);
    Localizacao resultado;
    // Without a badge the default result goes back with no notice and no audit row; the record
    // open before and vBanda stay as they were.
    if (campos.badge.isEmpty())
        return resultado;
    // Set before the record is opened, since the lookup below filters by it.
    vBanda = campos.banda;

    // A badge that is no number finds the working copy already closed.
    registro.fechar();
    resultado.chave = IdentificationText::lookupKey(campos.badge, formato);
    resultado.encontrado = AbreRegistroAbate(resultado.chave, vBanda);
    if (resultado.encontrado) {
        registro.editar();
    } else {
        // The audit row takes the text as entered, not the lookup key, so a misread can be
        // recognised later. It is written before the operator is told.
        GravaLogAuditoria(m_connection, textoAuditoria(textoCracha), QString(), QString());
        m_ui.aviso(QStringLiteral("Crachá inexistente ou Já foi Lido ! "));
    }
    return resultado;
}

QString EstacaoClassificacao::textoAuditoria(const QString& textoCracha)
{
    // The audit row's text column holds 4000 characters, its fixed texts included, and no NUL.
    static const int espaco =
        4000 - int(QStringLiteral("ID_LOTE_ABATE:; ID_REGISTRO_ABATE:; Codigo de Barras:").size());
    // The fixed texts take 53 characters, which leaves 3947: an entry of 5000 is cut to its first
    // 3947. Replacing NULs afterwards swaps one character for one, so the length still fits.
    QString texto = textoCracha.left(espaco);
    texto.replace(QChar(0), QChar(QChar::ReplacementCharacter));
    return texto;
}

// The order matters: the record is opened first because the species lists take their lot, sex and
// species from it. The steps after the opening run even when no record was found, so they must
// cope with null values.
bool EstacaoClassificacao::AbreRegistroAbate(const QString& chave, const QString& bandaRegistro)
{
    // No stored badge holds a NUL (the server refuses one in a text): nothing to look up.
    if (chave.contains(QChar(0)))
        registro.fechar();
    else
        registro.abrir(empresa(), chave, m_dataAbate, bandaRegistro, Q_Parametros.informarIdade());
    // Pending occurrences belong to the previous animal and are dropped before the new one is
    // handled. The hook may be unset.
    if (LimparOcorrenciasPendentes)
        LimparOcorrenciasPendentes();
    CarregaEspecies();
    // This case and the opening inside CarregaEspecies exclude each other: with both parameters at
    // 1, InformaGenero is true and CarregaEspecies returns at once, so the list is opened only
    // here.
    if (Q_Parametros.informaGeneroPrimeiroPonto() == 1 && Q_Parametros.confirmarGeneroClasFinal() == 1) {
        // Only species of the animal's sex, positioned on the record's; the age list follows.
        listas.abrirEspecies(registro.valor(kIdLoteAbate), Q_Parametros.confirmarGeneroClasFinal(),
                             registro.valor(QStringLiteral("SEXO")).toString(),
                             registro.temLinha() ? registro.valor(kIdEspecie) : QVariant());
    }
    // Runs last, once the record and the species list are settled.
    if (ClassificacaoAutomatica)
        ClassificacaoAutomatica();
    return registro.temLinha();
}

bool EstacaoClassificacao::InformaGenero() const
{
    const int informa = Q_Parametros.informaGeneroPrimeiroPonto();
    // Worked through: 0 gives false; 1 gives false when the confirmation is 0 and true otherwise;
    // 2 gives true whatever the confirmation says.
    return !(informa == 0 || (informa == 1 && Q_Parametros.confirmarGeneroClasFinal() == 0));
}

QString EstacaoClassificacao::rotuloEspecie() const
{
    return InformaGenero() ? QStringLiteral("<F5> Gênero") : QStringLiteral("Gênero");
}

void EstacaoClassificacao::CarregaEspecies()
{
    // When the gender is to be informed, the list is left as it was; AbreRegistroAbate reopens it
    // itself in the case that needs confirmation.
    if (InformaGenero())
        return;
    listas.abrirEspecies(registro.valor(kIdLoteAbate), Q_Parametros.confirmarGeneroClasFinal(),
                         registro.valor(QStringLiteral("SEXO")).toString(), registro.valor(kIdEspecie));
}
