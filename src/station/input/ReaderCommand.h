#pragma once

#include <QString>

// What a reader's command code does (ExecutarComando), decided on the code and the few screen
// facts that change the decision (Screen). The station runs `action` first, then `step`, and at
// the end empties the keyboard reader's collected code, also when running them fails.
//
// Left to the station while running them:
//  - List actions: run the hot key's own rule (F5 only when InformaGenero, F8 not when
//    UTILIZA_CLASS_AUTO_CARCACA = 2, ...); afterwards the list is shown and focused whatever
//    its state.
//  - Deletion mode steps: only when the occurrences panel is visible and the mode is off (on).
//  - SelecionarBanda: only when the half selector can take the focus; then banda = its text.
//  - SelecionarOcorrencia: only when the occurrence selector can take the focus; an unknown
//    code gives "Atenção! Código Ocorrência não localizado. Por vafor verifique.".
//  - ValueSearch: only when a lookup list has the focus; its first key starting with `text`
//    (letter case ignored) is selected.
struct ReaderCommand {
    enum class Action {
        None,
        Configurar,         // ALTC: B_Porta
        UltimaEtiqueta,     // ALTU
        EtiquetaBranco,     // ALTB
        SegundaVia,         // ALTV
        AlternarManual,     // F2
        AlternarAutomatico, // F4
        GravarImprimir,     // F9
        ListaEspecie,       // F5
        ListaDestino,       // F6
        ListaTipificacao,   // F7
        ListaQualidade,     // F8
        ListaIdade,         // F10
        ListaEndereco,      // F11
    };
    enum class Step {
        ValueSearch,
        AtivarExclusaoOcorrencia,
        DesativarExclusaoOcorrencia,
        SelecionarBanda,      // text: "A", "B" or "AB"
        SelecionarOcorrencia, // text: the occurrence code
        FocarCracha,
    };

    // Screen facts the decision depends on; the defaults are a station at rest.
    struct Screen {
        bool checkBoxManualEnabled = true;   // F2
        bool checkBoxEtiquetaEnabled = true; // F4
        bool gravaEnabled = true;            // F9: B_Grava
        bool especieListCanFocus = true;     // F5
        bool especieListShowing = false;     // F5 with automatic mode off keeps the whole code
        bool automaticMode = true;           // CheckBoxEtiqueta checked
        bool agePanelVisible = false;        // F10: pnlIdade
        bool utilizaEndClassFinal = false;   // F11: UTILIZA_END_CLASS_FINAL = 1
        bool crachaCanFocus = true;          // F3: EditCracha
    };

    Action action = Action::None;
    Step step = Step::ValueSearch;
    QString text;

    // code: as collected or received (upper-cased here); position 1 is not examined.
    static ReaderCommand decide(const QString& code, const Screen& screen);
};
