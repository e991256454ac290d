/*
 * Reads the peripheral settings of one workstation, covering the scale, two serial readers and the
 * PH reader, and returns them as one value object. CarregarParametrosPeriferico runs a single
 * query and copies each column through a small helper that fixes its conversion: plain text, upper
 * case, first character, whole number, decimal, port, parity or flow control. The object holds no
 * link to the query, so a later change in the table is seen only by loading again.
 */
#include "station/workstation/TParametrizacaoPeriferico.h"

#include "data/Query.h"

namespace {
QString texto(const Query& q, const char* column)
{
    // A null column becomes empty text, and the text helpers built on this one inherit that.
    return q.value(QLatin1String(column)).toString();
}
QString maiusculo(const Query& q, const char* column)
{
    return texto(q, column).toUpper();
}
// Port names are upper case; a device path (the installation's own) is kept as it is.
QString porta(const Query& q, const char* column)
{
    // For example, ' com3 ' becomes 'COM3', while '/dev/ttyUSB0' keeps its case, because file
    // names on Unix systems are case-sensitive.
    const QString valor = texto(q, column).trimmed();
    return valor.startsWith(QLatin1Char('/')) ? valor : valor.toUpper();
}
QString primeiroCaracter(const Query& q, const char* column)
{
    // The text is not trimmed, so a leading space is itself the character taken. Empty text stays
    // empty.
    return texto(q, column).left(1);
}
int inteiro(const Query& q, const char* column)
{
    // Null and text that is not a number both give 0, so a 0 in a setting may mean that it was
    // never filled in.
    return q.value(QLatin1String(column)).toInt();
}
double real(const Query& q, const char* column)
{
    // Used for stop bits, where serial lines also allow 1.5, which a whole number could not hold.
    return q.value(QLatin1String(column)).toDouble();
}
// The flow rule leaves the field as it was for an unknown text; it starts at none.
TControleFluxo fluxo(const Query& q, const char* column)
{
    return ReaderSettings::controleFluxoDoTexto(texto(q, column));
}
TParidadePeriferico paridade(const Query& q, const char* column)
{
    return ReaderSettings::paridadeDoTexto(texto(q, column));
}
} // namespace

TParametrizacaoPeriferico TParametrizacaoPeriferico::CarregarParametrosPeriferico(Connection& connection,
                                                                                  int codigoEmpresa,
                                                                                  const QString& nomeEstacao)
{
    TParametrizacaoPeriferico p;
    // The query takes all columns of the row, so another setting from this table needs only an
    // assignment below. Both station and company must match.
    Query q(
        connection,
        QStringLiteral("select /*RotinasBalanca*/ p.*            from kolma_pcp.parametro_balanca p "
                       "   where estacao        = :nomeEstacao      and codigo_empresa = :codigoEmpresa "));
    q.bind(QStringLiteral("nomeEstacao"), nomeEstacao);
    q.bind(QStringLiteral("codigoEmpresa"), codigoEmpresa);
    q.exec();
    // A station without a row is not an error here: the object goes back as constructed. Callers
    // tell the two cases apart by Parametrizado, which is set to true only once a row has been
    // read.
    if (!q.next())
        return p;

    p.Parametrizado = true;
    // Only 1 turns this on; null, 0 and other numbers turn it off.
    p.ArmazenaBuffer = inteiro(q, "ARMAZENA_BUFFER") == 1;
    p.Balanca = maiusculo(q, "BALANCA");
    p.PortaComunicacao = maiusculo(q, "PORTA");
    p.TempoEspera = inteiro(q, "SLEEP");
    // The stability and zero marks are single characters, so longer text in the column is cut to
    // its first one.
    p.CaracterEstab = primeiroCaracter(q, "CARACTER_ESTAB");
    p.CaracterOsc = primeiroCaracter(q, "CARACTER_ZERADA");
    // The mask is copied exactly, with its case and spaces, unlike the scale name and port above.
    p.MascaraStringPeso = texto(q, "MASCARA_STRING_PESO");
    p.UtilizaEstabilizacaoBalanca = inteiro(q, "UTILIZA_ESTABILIZACAO_BALANCA");
    p.UtilizaEstabilizacaoBalancao = inteiro(q, "UTILIZA_ESTABILIZACAO_BALANCAO");
    p.TamanhoString = inteiro(q, "TAMANHO_STRING");
    p.NumeroDecimais = inteiro(q, "NUMERO_DECIMAIS");
    // The scale's start and end settings are read as numbers, while those of the readers below are
    // text.
    p.CaracterInicio = inteiro(q, "INICIO_STRING");
    p.CaracterFim = inteiro(q, "FIM_STRING");
    p.PosicoesInicioPeso = inteiro(q, "POSICOES_PESO");
    p.PosicoesInicioEstab = inteiro(q, "POSICOES_ESTAB");
    p.QuantidadeVerificacaoPeso = inteiro(q, "QUANTIDADE_VERIFICACAO_PESO");
    p.VariacaoVerificacaoPeso = inteiro(q, "VARIACAO_VERIFICACAO_PESO");
    p.BitsSegundos = inteiro(q, "BITS_SEGUNDOS");
    p.BitsDados = inteiro(q, "BITS_DADOS");
    p.BitsParada = real(q, "BITS_PARADA");
    p.Paridade = paridade(q, "PARIDADE");
    p.ControleFluxo = fluxo(q, "CONTROLE_FLUXO");
    // The first reader's port goes through porta, so it is trimmed and may be a device path as
    // well as a port name.
    p.PortaComunicacaoLeitor = porta(q, "PORTA_LEITOR");
    p.TipoLeitor = texto(q, "TIPO_LEITOR");
    p.StringInicioLeitor = texto(q, "STRING_INICIO_LEITOR");
    p.StringFimLeitor = texto(q, "STRING_FIM_LEITOR");
    p.BitsSegundosLeitor = inteiro(q, "BITS_SEGUNDOS_LEITOR");
    p.BitsDadosLeitor = inteiro(q, "BITS_DADOS_LEITOR");
    p.BitsParadaLeitor = real(q, "BITS_PARADA_LEITOR");
    p.ParidadeLeitor = paridade(q, "PARIDADE_LEITOR");
    p.ControleFluxoLeitor = fluxo(q, "CONTROLE_FLUXO_LEITOR");
    p.EnviarFeedBackLeitorSerial = inteiro(q, "ENVIAR_FEEDBACK_LEITOR_SERIAL");
    // The second reader's settings are loaded whatever this switch says, so a filled port does not
    // show that the reader is active.
    p.AtivaLeitor2 = inteiro(q, "ATIVA_LEITOR_2");
    p.PortaComunicacaoLeitor2 = maiusculo(q, "PORTA_LEITOR_2");
    p.TipoLeitor2 = texto(q, "TIPO_LEITOR_2");
    p.StringInicioLeitor2 = texto(q, "STRING_INICIO_LEITOR_2");
    p.StringFimLeitor2 = texto(q, "STRING_FIM_LEITOR_2");
    p.BitsSegundosLeitor2 = inteiro(q, "BITS_SEGUNDOS_LEITOR_2");
    p.BitsDadosLeitor2 = inteiro(q, "BITS_DADOS_LEITOR_2");
    p.BitsParadaLeitor2 = real(q, "BITS_PARADA_LEITOR_2");
    p.ParidadeLeitor2 = paridade(q, "PARIDADE_LEITOR_2");
    p.ControleFluxoLeitor2 = fluxo(q, "CONTROLE_FLUXO_LEITOR_2");
    // This column's name is shortened, so it can't be formed by adding '_2' to the first reader's
    // column, as with the other settings of this group.
    p.EnviarFeedBackLeitorSerial2 = inteiro(q, "ENV_FEEDBACK_LEITOR_SERIAL_2");
    p.PortaComunicacaoLeitorPH = maiusculo(q, "PORTA_LEITOR_PH");
    p.TipoLeitorPH = texto(q, "TIPO_LEITOR_PH");
    p.BitsSegundosLeitorPH = inteiro(q, "BITS_SEGUNDOS_LEITOR_PH");
    p.BitsDadosLeitorPH = inteiro(q, "BITS_DADOS_LEITOR_PH");
    p.BitsParadaLeitorPH = real(q, "BITS_PARADA_LEITOR_PH");
    p.ParidadeLeitorPH = paridade(q, "PARIDADE_LEITOR_PH");
    p.ControleFluxoLeitorPH = fluxo(q, "CONTROLE_FLUXO_LEITOR_PH");
    // As with the second reader, the PH settings are copied even when this value is 0, so the
    // switch has to be read along with them.
    p.TerminalPossuiLeitorPH = inteiro(q, "UTILIZA_LEITOR_PH");
    p.StringInicioLeitorPH = texto(q, "STRING_INICIO_LEITOR_PH");
    p.StringFimLeitorPH = texto(q, "STRING_FIM_LEITOR_PH");
    p.TamanhoMedicaoPH = inteiro(q, "TAMANHO_MEDICAO_PH");
    p.PosicaoInicioMedicaoPH = inteiro(q, "POSICAO_INICIO_MEDICAO_PH");
    p.NumeroDecimaisMedicaoPH = inteiro(q, "NUMERO_DECIMAIS_MEDICAO_PH");
    // Follows the same rule as ARMAZENA_BUFFER: exactly 1 means yes, so a null column leaves the
    // spool off.
    p.UsaSpoolImpressaoEtiqueta = inteiro(q, "USA_SPOOL_IMPRESSAO_ETIQUETA") == 1;
    p.TerminalSemPortaSerial = inteiro(q, "TERMINAL_SEM_PORTA_SERIAL");
    p.terminalDIF = inteiro(q, "TERMINAL_DIF");
    return p;
}
