/*
 * Turns a reader code into an action and a step without touching the screen: the state it needs
 * comes in as Screen. The code passes through two tables in turn. The first may set an action and
 * cut the command off the code; the second always sets a step from what is left, so a single code
 * can name a list and also the value to search for.
 */
#include "station/input/ReaderCommand.h"

namespace {
// The command written from position 2 on.
bool at2(const QString& code, const char* command)
{
    return QStringView(code).mid(1).startsWith(QLatin1String(command));
}

QString withoutBlanks(QString text)
{
    return text.remove(QLatin1Char(' '));
}
} // namespace

ReaderCommand ReaderCommand::decide(const QString& rawCode, const Screen& screen)
{
    ReaderCommand result;
    QString code = rawCode.toUpper();

    // The first table: toolbar and list commands; a list command's value is the rest of it.
    if (at2(code, "ALTC")) {
        result.action = Action::Configurar;
    } else if (at2(code, "ALTU")) {
        result.action = Action::UltimaEtiqueta;
    } else if (at2(code, "ALTB")) {
        result.action = Action::EtiquetaBranco;
    } else if (at2(code, "ALTV")) {
        result.action = Action::SegundaVia;
    } else if (at2(code, "F2") && screen.checkBoxManualEnabled) {
        // A command whose guard fails goes on whole to the second table: "XF2" with the check box
        // disabled ends as a search for "F2".
        result.action = Action::AlternarManual;
    } else if (at2(code, "F4") && screen.checkBoxEtiquetaEnabled) {
        result.action = Action::AlternarAutomatico;
    } else if (at2(code, "F9") && screen.gravaEnabled) {
        result.action = Action::GravarImprimir;
    } else if (at2(code, "F5") && screen.especieListCanFocus) {
        result.action = Action::ListaEspecie;
        // The key closes a showing list in this case, and the whole code is searched.
        if (!(screen.especieListShowing && !screen.automaticMode))
            code = code.mid(3);
    } else if (at2(code, "F6")) {
        result.action = Action::ListaDestino;
        // "XF6012" leaves "012" for the search.
        code = code.mid(3);
    } else if (at2(code, "F7")) {
        result.action = Action::ListaTipificacao;
        code = code.mid(3);
    } else if (at2(code, "F8")) {
        result.action = Action::ListaQualidade;
        code = code.mid(3);
    } else if (at2(code, "F10") && screen.agePanelVisible) {
        result.action = Action::ListaIdade;
        // This command is one character longer, so four go: "XF1012" leaves "12".
        code = code.mid(4);
    } else if (at2(code, "F11") && screen.utilizaEndClassFinal) {
        result.action = Action::ListaEndereco;
        code = code.mid(4);
    }

    // The second table, on what is left of the code.
    if (withoutBlanks(code) == QStringLiteral("XF12-EX")) {
        // Both deletion-mode codes also match the plain F12 test, so they have to come before it.
        result.step = Step::AtivarExclusaoOcorrencia;
    } else if (code == QStringLiteral("XF12-C-EX")) {
        result.step = Step::DesativarExclusaoOcorrencia;
    } else if (at2(code, "F12")) {
        result.step = Step::SelecionarBanda;
        // "XF12-AB" has its half at index 5; "XF12" alone has none and falls back to "A".
        const QString half = code.mid(5, 2);
        const bool known =
            half == QStringLiteral("A") || half == QStringLiteral("B") || half == QStringLiteral("AB");
        result.text = known ? half : QStringLiteral("A");
    } else if (at2(code, "ALT+F12")) {
        result.step = Step::SelecionarOcorrencia;
        // "XALT+F12-03" gives "03".
        result.text = withoutBlanks(code.mid(9));
    } else if (at2(code, "F3") && screen.crachaCanFocus) {
        result.step = Step::FocarCracha;
    } else {
        result.step = Step::ValueSearch;
        result.text = code;
        // Every X is removed, not just the leading one.
        result.text.remove(QLatin1Char('X')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    }
    return result;
}
