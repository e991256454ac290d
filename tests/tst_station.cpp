// The station screen on the test plant: start-up variants, printer ports, defaults from the last
// classification, the slaughter record lookup, the reference and progress lists and their
// refresh. Real PostgreSQL, real widgets offscreen.
#include "data/AppError.h"
#include "data/Global_Library.h"
#include "data/Query.h"
#include "station/lookups/ListaDadosModel.h"
#include "station/screen/TF_ClassificacaoFinal.h"
#include "station/workstation/EstacaoClassificacao.h"
#include "station/workstation/StationUi.h"
#include "support/ModalWatcher.h"
#include "support/StationFixture.h"
#include "support/TestPlant.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QSettings>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <memory>

namespace {
// Stands in for the screen where a test drives the station's rules directly.
class RecordingUi : public StationUi {
public:
    // Answers at once with the value in porta, so no dialog opens and a test can look at the
    // questions afterwards.
    QString perguntarPorta(const QString& texto) override
    {
        perguntas << texto;
        return porta;
    }
    // The number that comes with a notice is ignored; tests compare the texts.
    void aviso(const QString& texto, int) override { avisos << texto; }
    void avisoFixo(const QString& texto, int) override { avisosFixos << texto; }

    // The answer to the next port question. A test that wants another one sets it before it calls
    // the station.
    QString porta = QStringLiteral("PRN");
    QStringList perguntas;
    QStringList avisos;
    QStringList avisosFixos;
};

// Tables the tests change; each test starts from the demo plant's rows.
const QStringList kTabelas{
    QStringLiteral("kolma_pec.registro_abate"), QStringLiteral("kolma_pec.parametros"),
    QStringLiteral("kolma.config_kolma"),       QStringLiteral("kolma_pcp.parametro_balanca"),
    QStringLiteral("kolma_pcp.linha_producao"), QStringLiteral("kolma_pec.carcaca_pesagem")};

// Today's classified carcasses of both companies not weighed yet (records 5-9 and 31-35): what
// the progress lists show.
const QString kSemPesagem =
    QStringLiteral("UPDATE kolma_pec.registro_abate SET id_carcaca_pesagem = NULL WHERE "
                   "id_registro_abate BETWEEN 5 AND 9 OR id_registro_abate BETWEEN 31 AND 35");

// Reads one column from top to bottom by row number. The list's current row isn't moved, so a test
// can still check it afterwards with the one-argument valor().
QStringList coluna(const ListaDados& lista, const QString& campo)
{
    QStringList valores;
    for (int i = 0; i < lista.linhas(); ++i)
        valores << lista.valor(i, campo).toString();
    return valores;
}

// One row of a grid as the operator sees it, cells joined with a bar, for example "101|BOI|9". It
// reads the display text of the model, so column order and formatting are checked too.
QString linhaDaGrade(const QTableView* grade, int linha)
{
    QStringList celulas;
    for (int c = 0; c < grade->model()->columnCount(); ++c)
        celulas << grade->model()->index(linha, c).data().toString();
    return celulas.join(QLatin1Char('|'));
}
} // namespace

// Tests the station at two levels. estacao() builds the rules object alone, with RecordingUi in
// place of the screen, for queries, lookups and stored values. tela() opens the real form, with a
// ModalWatcher catching the dialogs, for layout, focus and keys. Both work on the plant's
// database: a test changes rows with setup() or exec(), then opens the station, because much is
// read once at start-up. init() and cleanup() run around every data row, so the rows don't depend
// on one another.
class TestStation : public QObject {
    Q_OBJECT

    StationFixture fixture;
    // Used by the stations that estacao() builds. They get it by reference, and init() empties it,
    // so notices of an earlier data row don't count.
    RecordingUi ui;

    void setup(const QStringList& statements)
    {
        for (const QString& sql : statements)
            fixture.plant().exec(sql);
    }

    // The station's rules without the screen, through the start-up's data steps.
    std::unique_ptr<EstacaoClassificacao> estacao(int empresa,
                                                  const QByteArray& estacaoTrabalho = "ESTACAO01")
    {
        // The workstation name is read from the environment, so it has to be there before the
        // station is built.
        qputenv("ClientName", estacaoTrabalho);
        fixture.library().SetEmpresa(empresa);
        auto e = std::make_unique<EstacaoClassificacao>(fixture.library().DBXConnection, ui);
        // These calls follow the order of the start-up: slaughter date, production line, sequence
        // type, then parameters. Printer ports, last badge and defaults are left out; tests that
        // need them call those steps themselves.
        e->criar();
        e->prepararInicio();
        e->lerDataAbate();
        e->abrirLinhaProducao();
        e->lerTipoSequenciaAbate();
        e->abrirParametros();
        return e;
    }

    // The screen as the module opens it, once its start-up has run (a stand-in reader port: the
    // serial device is the input tests' concern).
    std::unique_ptr<TF_ClassificacaoFinal> tela(int empresa, const QByteArray& estacaoTrabalho = "ESTACAO01")
    {
        // Company and workstation name go in through the fixture. The form comes back with its
        // start-up done, so dialogs raised during the start-up must have been prepared for before
        // this call.
        return fixture.openStation({.company = empresa, .workstation = estacaoTrabalho, .waitForF9 = false});
    }

    // The audit table isn't among kTabelas, so its absolute count says nothing. Tests take the
    // number before an action and compare it afterwards.
    int linhasAuditoria()
    {
        return fixture.plant().scalar(QStringLiteral("SELECT count(*) FROM kolma.log_kolma")).toInt();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Hands over the tables that the tests change, so that each test finds the demo rows
        // again. A test that writes to another table has to add it to kTabelas.
        QVERIFY(fixture.initTestCase(kTabelas));
        // The labels of the automatic saves go to files.
        fixture.writeSettings();
    }
    // Runs before every data row, not once per test function.
    void init()
    {
        fixture.init();
        ui = RecordingUi();
    }
    void cleanup() { fixture.cleanup(); }
    void cleanupTestCase() { fixture.cleanupTestCase(); }

    // --- Start-up ---------------------------------------------------------------------------

    void startupPlacesTheScreen_data()
    {
        // The first three columns set the scene: workstation, company and extra statements. The
        // others say what must be seen then. Each row below the first changes one thing against
        // the demo station, so the flags that differ from "demo station" are the effect of that
        // change.
        QTest::addColumn<QByteArray>("estacaoTrabalho");
        QTest::addColumn<int>("empresa");
        QTest::addColumn<QStringList>("preparo");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<bool>("idade");
        QTest::addColumn<bool>("enderecamento");
        QTest::addColumn<bool>("porLote");
        QTest::addColumn<bool>("classificados");
        QTest::addColumn<bool>("ocorrencias");
        QTest::addColumn<bool>("foco");
        QTest::addColumn<bool>("qualidade");
        QTest::addColumn<bool>("porta2");
        QTest::addColumn<QString>("rotuloEspecie");

        const QString final = QStringLiteral("Classificação Final");
        const QString genero = QStringLiteral("Gênero");
        // The base line: the bool columns in order are age, addressing, progress per lot,
        // classified list, occurrences, focus timer, quality and second port. Here everything is
        // on but the focus timer.
        QTest::newRow("demo station")
            << QByteArray("ESTACAO01") << 1 << QStringList() << QString() << final << true << true << true
            << true << true << false << true << true << genero;
        // Company 2 differs by its own parameters: no age panel, no occurrences, quality locked, a
        // single printer port, the focus timer running and the shortcut <F5> in the gender label.
        QTest::newRow("company 2: gender here, automatic quality")
            << QByteArray("ESTACAO01") << 2 << QStringList() << QString() << final << false << true << true
            << true << false << true << false << false << QStringLiteral("<F5> Gênero");
        // A storage plan on the production line takes the addressing away, although the parameter
        // for it is on.
        QTest::newRow("production line with a storage plan")
            << QByteArray("ESTACAO01") << 1
            << QStringList{QStringLiteral("UPDATE kolma_pcp.linha_producao SET utiliza_plano_armazenagem = 1 "
                                          "WHERE id_linha_producao = 1")}
            << QString() << final << true << false << true << true << true << false << true << true << genero;
        QTest::newRow("no addressing, no age band")
            << QByteArray("ESTACAO01") << 1
            << QStringList{QStringLiteral("UPDATE kolma_pec.parametros SET utiliza_end_class_final = 0, "
                                          "informar_idade_classif_final = 0 WHERE codigo_empresa = 1")}
            << QString() << final << false << false << true << true << true << false << true << true
            << genero;
        // The lists per lot depend on the country code of the configuration. With another code
        // they go, and the form gets lower by their height.
        QTest::newRow("other country")
            << QByteArray("ESTACAO01") << 1
            << QStringList{QStringLiteral("UPDATE kolma.config_kolma SET codigo_pais_empresa = '1058'")}
            << QString() << final << true << true << false << true << true << false << true << true << genero;
        // The workstation decides here, not the parameters: the same company gets the DIF title
        // and has no second port.
        QTest::newRow("DIF station") << QByteArray("DIF01") << 1 << QStringList() << QString()
                                     << QStringLiteral("Classificação DIF") << true << true << true << true
                                     << true << false << true << false << genero;
        // Mode 2 hides the list of classified halves and with it the reversal button. The
        // occurrences stay, so the right side of the form stays as well.
        QTest::newRow("panels by parameters: occurrences only")
            << QByteArray("ESTACAO01") << 1
            << QStringList{QStringLiteral(
                   "UPDATE kolma_pec.parametros SET modo_classificacao_final = 2 WHERE codigo_empresa = 1")}
            << QString() << final << true << true << true << false << true << false << true << true << genero;
        // With the occurrences off too, nothing is left on the right, and the form shrinks to the
        // width of its left column.
        QTest::newRow("no right panel")
            << QByteArray("ESTACAO01") << 1
            << QStringList{QStringLiteral("UPDATE kolma_pec.parametros SET modo_classificacao_final = 2, "
                                          "utiliza_apontamento_ocorrencia = 0 WHERE codigo_empresa = 1")}
            << QString() << final << true << true << true << false << false << false << true << true
            << genero;
        // Without its label layout the company has no parameter row: every switch reads null.
        QTest::newRow("company without label layout")
            << QByteArray("ESTACAO01") << 1
            << QStringList{QStringLiteral("UPDATE kolma_pec.parametros SET layout_etiqueta_classificacao = "
                                          "NULL WHERE codigo_empresa = 1")}
            << QString() << final << false << false << true << true << false << true << true << true
            << genero;
        // An unknown workstation gets a notice, not a stop. The screen comes up as on the demo
        // station, except that the second printer port is missing.
        QTest::newRow("workstation not registered")
            << QByteArray("SEMCADASTRO") << 1 << QStringList()
            << QStringLiteral("Estação de trabalho não cadastrada. SEMCADASTRO") << final << true << true
            << true << true << true << false << true << false << genero;
    }
    void startupPlacesTheScreen()
    {
        QFETCH(QByteArray, estacaoTrabalho);
        QFETCH(int, empresa);
        QFETCH(QStringList, preparo);
        QFETCH(QString, mensagem);
        QFETCH(QString, titulo);
        QFETCH(bool, idade);
        QFETCH(bool, enderecamento);
        QFETCH(bool, porLote);
        QFETCH(bool, classificados);
        QFETCH(bool, ocorrencias);
        QFETCH(bool, foco);
        QFETCH(bool, qualidade);
        QFETCH(bool, porta2);
        QFETCH(QString, rotuloEspecie);
        // The screen with addressing, as the parameter rows describe it (the demo may ship with it off).
        setup(QStringList{QStringLiteral("UPDATE kolma_pec.parametros SET utiliza_end_class_final = 1")}
              << preparo);

        // Has to exist before the form is opened, because the notices appear while the start-up is
        // running.
        ModalWatcher watcher;
        auto form = tela(empresa, estacaoTrabalho);
        if (mensagem.isEmpty()) {
            QCOMPARE(watcher.allText(), QString());
        } else {
            // A fixed notice in the message panel; start-up then goes on.
            QCOMPARE(watcher.count(), 1);
            QCOMPARE(watcher.last().message, mensagem);
            // Tells a plain notice from the question for a printer port, which would show the list
            // of ports.
            QVERIFY(!watcher.last().portListShown);
        }
        QVERIFY(form->isVisible());
        QCOMPARE(form->lblEstacaoTrabalhoDIF->text(), titulo);
        // The colour follows the title: red for a DIF station, navy blue otherwise.
        QCOMPARE(form->lblEstacaoTrabalhoDIF->palette().color(QPalette::WindowText),
                 titulo.endsWith(QStringLiteral("DIF")) ? QColor(Qt::red) : QColor(0, 0, 0x80));
        QCOMPARE(form->pnlIdade->isVisible(), idade);
        QCOMPARE(form->DBEditEnderecamento->isVisible(), enderecamento);
        QCOMPARE(form->GroupBox3->isVisible(), enderecamento);
        QCOMPARE(form->pnlClassificados->isVisible(), porLote);
        QCOMPARE(form->pnlUltimosRegistrosClassificados->isVisible(), classificados);
        // The reversal button sits on the tool strip but comes and goes with the classified list.
        QCOMPARE(form->bEstorno->isVisible(), classificados);
        QCOMPARE(form->pnlOcorrenciasQualidades->isVisible(), ocorrencias);
        // The right side is there as long as at least one of its two panels is.
        QCOMPARE(form->pnlDireito->isVisible(), classificados || ocorrencias);
        QCOMPARE(form->TimerFocoAutomatico->isActive(), foco);
        QCOMPARE(form->DBLookupComboBox3->isEnabled(), qualidade);
        QCOMPARE(form->DBEditQualidade->isEnabled(), qualidade);
        QCOMPARE(form->cmbPorta2->isVisible(), porta2);
        QCOMPARE(form->lblEspecie->text(), rotuloEspecie);
        QCOMPARE(form->lblPortasImpressora->text(), QStringLiteral("Impressora"));
        QVERIFY(form->TimerClassificados()->isActive());
        // Expected to be 1 in every row, including the one whose company has no parameter row to
        // read it from.
        QCOMPARE(form->estacao().solicita_senha_class_final, 1);

        // The sizes the start-up gives, and everything of the left column fits in them.
        const int altura = (enderecamento ? 616 : 524) + (idade ? TF_ClassificacaoFinal::kAlturaIdade : 0) +
                           (porLote ? TF_ClassificacaoFinal::kAlturaClassificados : 0);
        // The demo station has 616 plus the age and the lot heights. "no addressing, no age band"
        // has 524 plus the lot height, so the addressing row accounts for 92 pixels. A panel that
        // changes its height must change the constants too.
        QCOMPARE(form->height(), altura);
        QCOMPARE(form->width(),
                 TF_ClassificacaoFinal::kLarguraEsquerda +
                     (classificados || ocorrencias ? TF_ClassificacaoFinal::kLarguraDireita : 0));
        auto* esquerda = form->findChild<QWidget*>(QStringLiteral("pnlEsquerdo"));
        QVERIFY(esquerda);
        // The layout's minimum height is what the visible widgets need together. If it were larger
        // than the panel, the widgets would be squeezed or cut at the bottom.
        QVERIFY2(esquerda->layout()->minimumSize().height() <= esquerda->height(),
                 qPrintable(QStringLiteral("%1 > %2")
                                .arg(esquerda->layout()->minimumSize().height())
                                .arg(esquerda->height())));
    }

    // Every caption is whole at the sizes the start-up gives: the warning of a terminal without
    // a serial port in the badge field, and the top strip beside two printer ports.
    void captionsWholeAtStartUp_data()
    {
        // The layout is tested where it is tightest: two port boxes on the top strip, and in the
        // second row also the long warning in the badge field.
        QTest::addColumn<QByteArray>("estacaoTrabalho");
        QTest::newRow("two printer ports") << QByteArray("ESTACAO01");
        QTest::newRow("no serial port, two printer ports") << QByteArray("ESTACAO02");
    }
    void captionsWholeAtStartUp()
    {
        QFETCH(QByteArray, estacaoTrabalho);
        // ESTACAO02 has no printer port in the demo data, and the start-up would ask for one. With
        // both ports filled in it opens without a dialog, which the count of 0 below confirms. For
        // the ESTACAO01 row the statement changes nothing that is used.
        setup({QStringLiteral("UPDATE kolma_pcp.parametro_balanca SET porta_impressora_1 = 'LPT1', "
                              "porta_impressora_2 = 'LPT2', qtde_impressoras_estacao = 2 "
                              "WHERE estacao = 'ESTACAO02'")});
        ModalWatcher watcher;
        auto form = tela(1, estacaoTrabalho);
        QCOMPARE(watcher.count(), 0);
        QVERIFY(form->cmbPorta2->isVisible());
        // The captions set by the start-up reach the layout through posted events.
        QCoreApplication::processEvents();
        // Clipped widgets are collected first and checked after the loop, so one run names them
        // all with their widths.
        QStringList cortados;
        // Looks at visible labels, buttons and combo boxes. Their minimum size hint grows with the
        // caption, so a width below it means that text is cut off. Hidden widgets are passed over,
        // because the layout gives them no proper size.
        for (QWidget* w : form->findChildren<QWidget*>()) {
            if (!w->isVisible() || !(qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                                     qobject_cast<QComboBox*>(w)))
                continue;
            if (w->width() < w->minimumSizeHint().width())
                cortados << QStringLiteral("%1 %2 < %3")
                                .arg(w->objectName())
                                .arg(w->width())
                                .arg(w->minimumSizeHint().width());
        }
        QVERIFY2(cortados.isEmpty(), qPrintable(cortados.join(QStringLiteral("; "))));
        // The badge field's text (the warning, where there is one) fits inside it.
        QLineEdit* cracha = form->EditCracha;
        // A line edit doesn't report the width of its text in its size hint, so the badge field is
        // measured with its own font. The text must fit into the contents area less 8 pixels.
        const QFontMetrics medida(cracha->font());
        QVERIFY2(medida.horizontalAdvance(cracha->text()) <= cracha->contentsRect().width() - 8,
                 qPrintable(QStringLiteral("%1 > %2")
                                .arg(medida.horizontalAdvance(cracha->text()))
                                .arg(cracha->contentsRect().width() - 8)));
        QVERIFY(medida.height() <= cracha->contentsRect().height());
    }

    void demoStationShowsTheDayAndClosesTheReader()
    {
        ModalWatcher watcher;
        auto form = tela(1);
        QCOMPARE(watcher.count(), 0);
        EstacaoClassificacao& e = form->estacao();
        // The date shown has to be the server's day, not that of the workstation, so the expected
        // value comes from the database as well.
        QCOMPARE(form->cxDateEditDataAbate->date(),
                 fixture.plant().scalar(QStringLiteral("SELECT CURRENT_DATE")).toDate());
        QVERIFY(form->cxDateEditDataAbate->isReadOnly());
        QVERIFY(form->CheckBoxEtiqueta->isChecked());
        // Before any reading the station stands on the whole carcass, "AB", and on the last
        // classified badge of the day, 0109, which belongs to record 9.
        QCOMPARE(e.vBanda, QStringLiteral("AB"));
        QCOMPARE(e.vCracha, QStringLiteral("0109"));
        QCOMPARE(form->cmbPorta1->currentText(), QStringLiteral("LPT1"));
        QCOMPARE(form->cmbPorta2->currentText(), QStringLiteral("LPT2"));
        // A serial reader: the badge field only takes what the reader sends.
        QVERIFY(form->EditCracha->isReadOnly());
        QVERIFY(form->B_Porta->isEnabled());
        // The large font goes with a field that shows badge numbers; the long warning of a
        // terminal without a serial port is the other case.
        QCOMPARE(form->EditCracha->font().pointSize(), 35);

        // Preset from the last classification of today (record 9).
        QCOMPARE(form->DBEditEspecie->text(), QStringLiteral("BOI"));
        QCOMPARE(form->edtIdade->text(), QStringLiteral("2 DENTES"));
        QCOMPARE(form->DBEditQualidade->text(), QStringLiteral("PRIME"));
        QCOMPARE(form->DBLookupComboBox3->currentText(), QStringLiteral("PRIME"));
        QVERIFY(!form->DBEditTipificacao->text().isEmpty());
        QVERIFY(!form->DBEdiTipificacaoCarcaca->text().isEmpty());
        // The address list is shown (inside the addressing row, which the demo may ship switched off).
        QVERIFY(!form->DBLookupComboBox5->isHidden());
        QVERIFY(form->DBLookupComboBox1->isHidden());

        // The day's progress: every half classified on the demo plant is weighed already.
        QCOMPARE(form->lblUltimaSequencia->text(), QStringLiteral("9"));
        QCOMPARE(form->lblUltimaSequencia->palette().color(QPalette::WindowText), QColor(Qt::red));
        QTableView* classificadas = form->grdCarcacasClassificadas;
        QCOMPARE(classificadas->model()->rowCount(), 0);
        QCOMPARE(classificadas->model()->headerData(2, Qt::Horizontal).toString(),
                 QStringLiteral("Hora Classificação"));
        // A click on the grid must not take the keyboard away from the badge field.
        QCOMPARE(classificadas->focusPolicy(), Qt::NoFocus);
        // Rows are looked for with contains(), since other lots of the day may be listed too. Lot
        // 101 has nine carcasses classified as BOI and five still to go.
        QStringList porLote;
        for (int i = 0; i < form->grdClassificados->model()->rowCount(); ++i)
            porLote << linhaDaGrade(form->grdClassificados, i);
        QVERIFY2(porLote.contains(QStringLiteral("101|BOI|9")), qPrintable(porLote.join(QLatin1Char(' '))));
        QStringList aClassificar;
        for (int i = 0; i < form->grdAClassificar->model()->rowCount(); ++i)
            aClassificar << linhaDaGrade(form->grdAClassificar, i);
        QVERIFY2(aClassificar.contains(QStringLiteral("101|5")),
                 qPrintable(aClassificar.join(QLatin1Char(' '))));
        // The lists are refreshed every 5000 ms. refreshKeepsTheOperatorsRow() shortens this so as
        // not to wait for it.
        QCOMPARE(form->TimerClassificados()->interval(), 5000);
        QVERIFY(form->PlayerOKAtivo());

        // Closing: timers stop, the reader's settings go to PORT.INI in the configuration folder.
        const QString ini = QDir(fixture.folder()).filePath(QStringLiteral("kolma/VORPELIN/PORT.INI"));
        // An earlier run of the form may have left the file, so it is removed first. If it exists
        // after the click, closing the form wrote it.
        QFile::remove(ini);
        // Closing goes through the button the operator uses, so whatever hangs on the exit button
        // runs as well.
        form->B_Sair->click();
        QVERIFY(!form->isVisible());
        QVERIFY(!form->TimerClassificados()->isActive());
        QVERIFY(QFile::exists(ini));
        QSettings settings(ini, QSettings::IniFormat);
        // The reader's settings sit in a group of their own; the group is checked, not the values
        // in it.
        QVERIFY(settings.childGroups().contains(QStringLiteral("ComPortLeitor")));
    }

    void toolButtonsJoinTheToolStripInOrder()
    {
        // The screen's form draws its tool buttons above the body; they belong on the inherited
        // strip, after the exit button, and nothing of the drawing stays in the client area.
        auto form = tela(1);
        // A tool bar wraps each widget added to it in an action, so the order of actions() is the
        // order on the strip. Actions without a widget are passed over.
        QStringList nomes;
        for (QAction* acao : form->ToolBar1->actions()) {
            if (QWidget* controle = form->ToolBar1->widgetForAction(acao))
                nomes << controle->objectName();
        }
        QCOMPARE(nomes,
                 (QStringList{QStringLiteral("B_Sair"), QStringLiteral("B_Grava"), QStringLiteral("B_Porta"),
                              QStringLiteral("ComLed1"), QStringLiteral("b_UltimaEtiqueta"),
                              QStringLiteral("b_EtiquetaBranco"), QStringLiteral("b_SegundaVia"),
                              QStringLiteral("bEstorno"), QStringLiteral("B_CarregarGRF")}));
        QVERIFY(!form->clientArea()->findChild<QWidget*>(QStringLiteral("pnlFerramentas")));
        // The buttons take the height of the strip's own buttons, 26 pixels, whatever height they
        // were drawn with.
        QCOMPARE(form->B_Grava->height(), 26);
    }

    void missingSequenceTypeStopsTheStartUp()
    {
        // The sequence type says whether numbers run per company or across companies. Without it
        // neither the last badge nor the defaults could be found, so the start-up has to end
        // there.
        setup({QStringLiteral("UPDATE kolma.config_kolma SET tipo_sequencia_abate = NULL")});
        ModalWatcher watcher;
        auto form = tela(1);
        QCOMPARE(watcher.count(), 1);
        // The text comes from the station's own function, so the test follows a change of wording.
        // The font size is checked because this message is shown larger than usual.
        QCOMPARE(watcher.last().message, EstacaoClassificacao::mensagemTipoSequenciaAbate());
        QCOMPARE(watcher.last().fontSize, 12);
        QVERIFY(watcher.last().texts.contains(EstacaoClassificacao::mensagemTipoSequenciaAbate()));
        QVERIFY(form->isVisible());
        // Nothing after the sequence type ran, except the OK sound.
        QVERIFY(!form->estacao().Q_Parametros.ativo());
        // The empty printer label, the stopped timer and the closed list each stand for a later
        // step of the start-up that must not have run, though the form itself is visible.
        QVERIFY(form->lblPortasImpressora->text().isEmpty());
        QVERIFY(!form->TimerClassificados()->isActive());
        QVERIFY(!form->estacao().progresso.Q_CarcacasClassificadas.ativa());
        QVERIFY(form->PlayerOKAtivo());
    }

    // --- Printer ports ----------------------------------------------------------------------

    void printerPortQuestion_data()
    {
        // The kind of answer travels as an int, a type the test table knows without registration,
        // and is turned back into the enum when it is used.
        QTest::addColumn<int>("resposta");
        QTest::addColumn<QString>("porta");
        QTest::addColumn<QString>("gravada");
        QTest::addColumn<QString>("campoPorta");
        // The columns after the answer are the port chosen in the dialog, the port stored and
        // shown, and the port the station keeps in its field.
        QTest::newRow("LPT3 chosen") << int(ModalWatcher::Answer::Kind::Port) << "LPT3"
                                     << "LPT3"
                                     << "LPT3";
        // Closing the window still stores and shows PRN, the entry preset in the list, but the
        // station's own field stays empty. The two expected values differ on purpose.
        QTest::newRow("closed with the window's button") << int(ModalWatcher::Answer::Kind::Close) << ""
                                                         << "PRN"
                                                         << "";
    }
    void printerPortQuestion()
    {
        QFETCH(int, resposta);
        QFETCH(QString, porta);
        QFETCH(QString, gravada);
        QFETCH(QString, campoPorta);
        ModalWatcher watcher;
        // The answer is prepared beforehand, because the dialog is modal and opens inside the
        // start-up: tela() would not return until it is answered.
        watcher.answer({ModalWatcher::Answer::Kind(resposta), porta});
        // ESTACAO02 has its row but no printer port yet, and no serial port.
        auto form = tela(1, "ESTACAO02");
        QCOMPARE(watcher.count(), 1);
        const ModalWatcher::Seen& pergunta = watcher.last();
        QCOMPARE(pergunta.message, EstacaoClassificacao::perguntaPortaImpressora());
        // The 17 blanks at the end belong to the message and are easily lost when the text is
        // edited.
        QVERIFY(pergunta.message.endsWith(QString(17, QLatin1Char(' '))));
        QVERIFY(pergunta.portListShown);
        QCOMPARE(pergunta.port, QStringLiteral("PRN"));
        // OK is the one button offered, so the window's own close button is the other way out,
        // tested in the second row.
        QCOMPARE(pergunta.buttons, QStringList{QStringLiteral("&OK")});

        // Port and number of printers are read in one value: "LPT3/1" after a choice, "PRN/1"
        // after closing. The answer is written to the workstation's row at once, so the next start
        // need not ask again.
        QCOMPARE(fixture.plant()
                     .scalar(QStringLiteral("SELECT porta_impressora_1 || '/' || qtde_impressoras_estacao "
                                            "FROM kolma_pcp.parametro_balanca WHERE estacao = 'ESTACAO02'"))
                     .toString(),
                 gravada + QStringLiteral("/1"));
        QCOMPARE(form->cmbPorta1->currentText(), gravada);
        // With one printer the second port box has no use and stays hidden.
        QVERIFY(!form->cmbPorta2->isVisible());
        QCOMPARE(form->estacao().porta, campoPorta);
        // No serial port: only manual reading, and no reader set-up.
        QVERIFY(!form->B_Porta->isEnabled());
        QCOMPARE(form->EditCracha->text(),
                 QStringLiteral("Terminal sem porta Serial. Permitido apenas Leitura Manual."));
    }

    void printerPortWriteBackMatchesIdAndSecondPort()
    {
        // Checks how the station finds its parameter row when it writes a port back: by the id and
        // by the second port as it was read, not by the first port.
        auto e = estacao(1);
        // Reads the row with LPT1 and LPT2. Both ports are filled in, so no question comes up.
        e->configurarPortasImpressora();
        QVERIFY(ui.perguntas.isEmpty());
        const QString porta1 =
            QStringLiteral("SELECT porta_impressora_1 FROM kolma_pcp.parametro_balanca WHERE "
                           "id_parametro_balanca = 1");
        // Port 1 takes no part in finding the row.
        fixture.plant().exec(
            QStringLiteral("UPDATE kolma_pcp.parametro_balanca SET porta_impressora_1 = 'COM3' "
                           "WHERE id_parametro_balanca = 1"));
        // The database now has COM3 in port 1 while the station still remembers LPT1. The row is
        // found all the same, and LPT3 replaces COM3.
        e->cdsParametroBalanca.gravar({{QStringLiteral("PORTA_IMPRESSORA_1"), QStringLiteral("LPT3")}});
        QCOMPARE(fixture.plant().scalar(porta1).toString(), QStringLiteral("LPT3"));
        // Port 2 changed by someone else: the row no longer matches; nothing written, nothing said.
        fixture.plant().exec(
            QStringLiteral("UPDATE kolma_pcp.parametro_balanca SET porta_impressora_2 = 'COM2' "
                           "WHERE id_parametro_balanca = 1"));
        // The station remembers LPT2 for port 2 but the database has COM2, so the update meets no
        // row. LPT3 from the step before stays in the table, without an error or a message.
        e->cdsParametroBalanca.gravar({{QStringLiteral("PORTA_IMPRESSORA_1"), QStringLiteral("PRN")}});
        QCOMPARE(fixture.plant().scalar(porta1).toString(), QStringLiteral("LPT3"));
        // The copy in memory has taken the new value although the table has not. From here on the
        // two differ until the row is read again.
        QCOMPARE(e->cdsParametroBalanca.porta1(), QStringLiteral("PRN"));
    }

    // --- Peripheral parameters --------------------------------------------------------------

    void peripheralParametersOfTheWorkstation()
    {
        // Prepares awkward values for the reader: parity in lower case with an accent, a flow
        // control that doesn't exist, a port in lower case, and two characters where one is used.
        fixture.plant().exec(
            QStringLiteral("UPDATE kolma_pcp.parametro_balanca SET paridade_leitor = 'ímpar', "
                           "controle_fluxo_leitor = 'xyz', porta_leitor = 'com3', caracter_estab = 'EX' "
                           "WHERE estacao = 'BALANCA01'"));
        // The texts are turned into enums and normalized: "com3" becomes COM3, "EX" is cut to "E",
        // "ímpar" is recognized as odd parity, and the unknown "xyz" falls back to no flow
        // control.
        const TParametrizacaoPeriferico balanca = TParametrizacaoPeriferico::CarregarParametrosPeriferico(
            fixture.library().DBXConnection, 1, QStringLiteral("BALANCA01"));
        QVERIFY(balanca.Parametrizado);
        QCOMPARE(balanca.Balanca, QStringLiteral("BALANCA TRILHO 1"));
        QCOMPARE(balanca.PortaComunicacaoLeitor, QStringLiteral("COM3"));
        QCOMPARE(balanca.CaracterEstab, QStringLiteral("E"));
        QCOMPARE(balanca.ParidadeLeitor, TParidadePeriferico::ppImpar);
        QCOMPARE(balanca.ControleFluxoLeitor, TControleFluxo::cfNenhum);
        QCOMPARE(balanca.Paridade, TParidadePeriferico::ppNenhum);
        // The columns of the other readers are converted separately, so a value of one reader
        // doesn't show up in the fields of another.
        QCOMPARE(balanca.ParidadeLeitorPH, TParidadePeriferico::ppImpar);
        QCOMPARE(balanca.ControleFluxoLeitorPH, TControleFluxo::cfSoftware);
        QCOMPARE(balanca.ParidadeLeitor2, TParidadePeriferico::ppEspaco); // empty column: space parity
        QCOMPARE(balanca.BitsParadaLeitorPH, 2.0);
        QCOMPARE(balanca.TerminalPossuiLeitorPH, 1);

        const TParametrizacaoPeriferico dif = TParametrizacaoPeriferico::CarregarParametrosPeriferico(
            fixture.library().DBXConnection, 1, QStringLiteral("DIF01"));
        QCOMPARE(dif.terminalDIF, 1);
        QCOMPARE(dif.TipoLeitor, QStringLiteral("L"));
        QVERIFY(dif.UsaSpoolImpressaoEtiqueta);

        // The same name in another company, and no row at all.
        QVERIFY(!TParametrizacaoPeriferico::CarregarParametrosPeriferico(fixture.library().DBXConnection, 2,
                                                                         QStringLiteral("DIF01"))
                     .Parametrizado);
        // A name without a row is no error: an object with defaults comes back, and Parametrizado
        // tells the two cases apart. Both stabilization switches are 1 by default while the others
        // checked here are 0 or empty, so callers must not assume that everything is off.
        const TParametrizacaoPeriferico nenhum = TParametrizacaoPeriferico::CarregarParametrosPeriferico(
            fixture.library().DBXConnection, 1, QStringLiteral("NAOEXISTE"));
        QVERIFY(!nenhum.Parametrizado);
        QCOMPARE(nenhum.UtilizaEstabilizacaoBalanca, 1);
        QCOMPARE(nenhum.UtilizaEstabilizacaoBalancao, 1);
        QCOMPARE(nenhum.TerminalSemPortaSerial, 0);
        QVERIFY(nenhum.PortaComunicacaoLeitor.isEmpty());
    }

    // --- Last badge and defaults --------------------------------------------------------------

    void defaultsFromTheLastClassification_data()
    {
        // The defaults are looked for in three steps: the last classification of today, then that
        // of yesterday, then the first row of each list. Each data row takes one more step away.
        QTest::addColumn<QStringList>("preparo");
        QTest::addColumn<QString>("especie");
        QTest::addColumn<QString>("idade");
        QTest::addColumn<QString>("destino");
        QTest::addColumn<QString>("tipificacao");
        QTest::addColumn<QString>("qualidade");
        // Takes all of today's classifications of company 1 back, so that the search has to go on
        // to yesterday.
        const QString naoClassificadoHoje =
            QStringLiteral("UPDATE kolma_pec.registro_abate SET classificado = 0 WHERE codigo_empresa = 1 "
                           "AND data_abate = CURRENT_DATE");
        QTest::newRow("today") << QStringList() << "BOI"
                               << "2 DENTES"
                               << "EXPORTACAO"
                               << "SUBCONVEXA"
                               << "PRIME";
        // Yesterday's quality is changed to number 2, SUPERIOR. It differs from both today's value
        // and the first entry of the list, PRIME, so it can have come from yesterday's records
        // alone.
        QTest::newRow("nothing today: yesterday")
            << QStringList{naoClassificadoHoje,
                           QStringLiteral("UPDATE kolma_pec.registro_abate SET id_qualidade = 2 "
                                          "WHERE codigo_empresa = 1 AND data_abate = CURRENT_DATE - 1")}
            << "VACA"
            << "6 DENTES"
            << "EXPORTACAO"
            << "SUBCONVEXA"
            << "SUPERIOR";
        // Species and age have no fallback and stay empty. Destination, typification and quality
        // take the first entry of their lists.
        QTest::newRow("nothing today or yesterday")
            << QStringList{naoClassificadoHoje,
                           QStringLiteral("UPDATE kolma_pec.registro_abate SET classificado = 0 "
                                          "WHERE codigo_empresa = 1 AND data_abate = CURRENT_DATE - 1")}
            << ""
            << ""
            << "MERCADO INTERNO"
            << "CONVEXA"
            << "PRIME";
    }
    void defaultsFromTheLastClassification()
    {
        QFETCH(QStringList, preparo);
        QFETCH(QString, especie);
        QFETCH(QString, idade);
        QFETCH(QString, destino);
        QFETCH(QString, tipificacao);
        QFETCH(QString, qualidade);
        // The row's own statements run first. The ones that follow touch other columns, so neither
        // undoes the other.
        setup(preparo);
        // Saves here need no address and no half order.
        setup({QStringLiteral("UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0, "
                              "utiliza_end_class_final = 0 WHERE codigo_empresa = 1")});
        ModalWatcher watcher;
        auto form = tela(1);
        QCOMPARE(watcher.count(), 0);
        QCOMPARE(form->DBEditEspecie->text(), especie);
        QCOMPARE(form->edtIdade->text(), idade);
        // Without an earlier classification there is no species to start from, so the species list
        // isn't opened and the address list stays hidden.
        QCOMPARE(form->estacao().listas.Q_Especie.ativa(), !especie.isEmpty());
        QCOMPARE(!form->DBLookupComboBox5->isHidden(), !especie.isEmpty());
        // Destination, typification and quality are there whatever was classified before: the
        // last classification's values, else each list's first row.
        QCOMPARE(form->DBEditTipificacao->text(), destino);
        QCOMPARE(form->DBEdiTipificacaoCarcaca->text(), tipificacao);
        QCOMPARE(form->DBEditQualidade->text(), qualidade);

        // An automatic save resolves them: the label's half is classified with them.
        form->EditCracha->setText(QStringLiteral("0110") + fixture.today() + QStringLiteral("A"));
        // The label names half A of badge 0110, which is record 10. The box for automatic printing
        // is ticked at start-up, so finding the record also saves it, with the defaults on the
        // screen and no key pressed.
        form->LocalizaRegistroAbate();
        QVERIFY2(watcher.allText().isEmpty(), qPrintable(watcher.allText()));
        // The saved ids are turned back into names by inner joins. For the first data row the
        // value is "1|EXPORTACAO|SUBCONVEXA|PRIME". If an id were null, the join would give no row
        // and the comparison would fail.
        QCOMPARE(
            fixture.plant()
                .scalar(QStringLiteral("SELECT r.classificado || '|' || t.descricao || '|' || c.descricao "
                                       "|| '|' || q.descricao FROM kolma_pec.registro_abate r "
                                       "JOIN kolma_pec.tipificacao_gado t ON "
                                       "t.id_tipificacao_gado = r.id_tipificacao "
                                       "JOIN kolma_pec.tipificacao_carcaca c ON "
                                       "c.id_tipificacao_carcaca = r.id_tipificacao_carcaca "
                                       "JOIN kolma_pec.qualidade_carcaca q ON "
                                       "q.id_qualidade_carcaca = r.id_qualidade "
                                       "WHERE r.id_registro_abate = 10"))
                .toString(),
            QStringLiteral("1|%1|%2|%3").arg(destino, tipificacao, qualidade));
    }

    // Runs `consulta` on the station's session at a local time in the last half second of
    // yesterday (the session's time zone moved to put it there), where rounding to the second
    // would give today. False when the statement did not start inside that half second.
    bool noUltimoMeioSegundoDeOntem(const std::function<void()>& consulta)
    {
        Connection& c = fixture.library().DBXConnection;
        // The server's date is read before the time zone is moved; afterwards CURRENT_DATE would
        // mean another day.
        const QDate hojeServidor = fixture.plant().scalar(QStringLiteral("SELECT CURRENT_DATE")).toDate();
        // Midnight at the start of that day, written as if it were UTC. Adding the zone's offset
        // to the clock gives local time on the same scale, so the two can be compared directly.
        const qint64 meiaNoite = QDateTime(hojeServidor, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        // The statement starts about 0.35 s before midnight, local time.
        const qint64 agora = QDateTime::currentMSecsSinceEpoch();
        // The moment to start at: 650 ms past a full second, between about 1.15 and 2.15 seconds
        // from now. If the clock stands at 10000200 ms, the sum is 10001700, cut to 10001000, and
        // the target is 10001650. That leaves time to set the zone first.
        const qint64 alvo = (agora + 1500) / 1000 * 1000 + 650;
        // The 350 ms before midnight and the 650 ms in the target add up to a full second, so the
        // shift is a multiple of 1000 ms. Offsets of a time zone have no fractions of a second;
        // any remainder would be lost and the statement would start at the wrong moment.
        const qint64 deslocamento = meiaNoite - 350 - alvo; // whole seconds
        // A shift of 23 hours or more isn't attempted; the caller sees false, as for a missed
        // moment, and may try again.
        if (qAbs(deslocamento) >= qint64(23) * 3600 * 1000)
            return false;
        // The offset is given in hours, positive to the east. Nine decimals keep it exact to the
        // second: at 15:00 UTC it is close to -15.
        Query(c, QStringLiteral("SET TIME ZONE %1").arg(double(deslocamento) / 3600000.0, 0, 'f', 9)).exec();
        // The offset the server really uses is read back, in ms, and the final check relies on it
        // instead of on the value that was asked for.
        const qint64 aplicado =
            Query(c, QStringLiteral("SELECT EXTRACT(timezone FROM now())::bigint")).scalar().toLongLong() *
            1000;
        // Waits in steps of half a millisecond, as a single long sleep could wake up well after
        // the target.
        while (QDateTime::currentMSecsSinceEpoch() < alvo)
            QThread::usleep(500);
        // The clock is read directly around the statement, and the zone is reset after the second
        // reading, so the reset doesn't count as part of the time measured.
        const qint64 antes = QDateTime::currentMSecsSinceEpoch();
        consulta();
        const qint64 depois = QDateTime::currentMSecsSinceEpoch();
        Query(c, QStringLiteral("RESET TIME ZONE")).exec();
        // The start must lie within the last 500 ms before local midnight and the end must still
        // be before it. A statement that began in time but ended after midnight counts as missed,
        // because the server's own time could then be in the new day.
        return antes + aplicado >= meiaNoite - 500 && depois + aplicado < meiaNoite;
    }

    // The server's time is truncated to the second, never rounded up into the next day.
    void serverTimeIsTruncated_data()
    {
        // Two queries that use the server's time, each with its own way of showing a rounding: a
        // lot of the wrong day, or an age that is one step too high.
        QTest::addColumn<QString>("consulta");
        QTest::newRow("day of the defaults: yesterday's last classification") << "padroes";
        QTest::newRow("age of the identification document") << "dia";
    }
    void serverTimeIsTruncated()
    {
        QFETCH(QString, consulta);
        // Yesterday's last classification is record 80: carcasses the plant added after it are
        // taken out of yesterday's classified ones.
        setup({QStringLiteral(
            "UPDATE kolma_pec.registro_abate SET classificado = 0, classificado_banda_b = 0 "
            "WHERE codigo_empresa = 1 AND data_abate = CURRENT_DATE - 1 AND sequencia_abate > "
            "(SELECT sequencia_abate FROM kolma_pec.registro_abate WHERE id_registro_abate = 80)")});
        auto e = estacao(1);
        QVariant lido;
        bool medido = false;
        // Hitting the half second depends on the load of the machine, so up to five attempts are
        // made. If none succeeds the test is skipped and not failed, since nothing was measured.
        for (int tentativa = 0; tentativa < 5 && !medido; ++tentativa) {
            medido = noUltimoMeioSegundoDeOntem([&] {
                if (consulta == QStringLiteral("padroes")) {
                    // Rounded up, the time would be today's midnight and the last classification
                    // would be one of today's, in another lot. Truncated, the search stays in
                    // yesterday and finds the lot of record 80.
                    lido = e->ultimaClassificacao().value(QStringLiteral("ID_LOTE_ABATE"));
                } else {
                    e->consultas.abrirBuscaDIA(1);
                    lido = e->consultas.Q_BuscaDIA.valor(QStringLiteral("IDADE_MESES"));
                }
            });
        }
        if (!medido)
            QSKIP("the statement never started in the last half second of the day");
        if (consulta == QStringLiteral("padroes")) {
            // Yesterday's lots of company 1 are 4 and 5; today's 1 and 2.
            QCOMPARE(lido.toInt(),
                     fixture.plant()
                         .scalar(QStringLiteral("SELECT id_lote_abate FROM kolma_pec.registro_abate "
                                                "WHERE id_registro_abate = 80"))
                         .toInt());
        } else {
            // Born 20 months before today at midnight: not yet 20 months old a moment before it.
            QVERIFY2(lido.toDouble() < 20.0, qPrintable(lido.toString()));
            // The lower limit makes sure that a real age was read: an empty value would become 0
            // and pass the first check.
            QVERIFY(lido.toDouble() > 19.9);
        }
    }

    void sequenceTypeScopesLastBadgeAndDefaults_data()
    {
        // The same station of company 2 under both sequence types. With "E" it sees its own
        // classifications, with "X" also those of company 1.
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("cracha");
        QTest::addColumn<QString>("especie");
        // Company 2 has classified nothing today; company 1 has.
        QTest::newRow("per company (E)") << "E"
                                         << "0105"
                                         << "TOURO INTEIRO";
        QTest::newRow("across companies") << "X"
                                          << "0109"
                                          << "BOI";
    }
    void sequenceTypeScopesLastBadgeAndDefaults()
    {
        QFETCH(QString, tipo);
        QFETCH(QString, cracha);
        QFETCH(QString, especie);
        // With company 2 emptied for today, the two types give different answers: "E" has to go
        // back to an older badge, 0105, while "X" finds today's 0109 of company 1.
        setup({QStringLiteral("UPDATE kolma.config_kolma SET tipo_sequencia_abate = '%1'").arg(tipo),
               QStringLiteral("UPDATE kolma_pec.registro_abate SET classificado = 0 "
                              "WHERE codigo_empresa = 2 AND data_abate = CURRENT_DATE")});
        auto e = estacao(2);
        QCOMPARE(e->sequenciaPorEmpresa(), tipo == QStringLiteral("E"));
        // Last badge and defaults are separate steps of the start-up that estacao() leaves out.
        // Both have to respect the sequence type, so both are checked.
        e->lerUltimoCracha();
        QCOMPARE(e->vCracha, cracha);
        QVERIFY(e->carregarPadroesUltimaClassificacao());
        QCOMPARE(e->listas.Q_Especie.valor(QStringLiteral("DESCRICAO")).toString(), especie);
    }

    // --- Slaughter record lookup ------------------------------------------------------------

    void lookup_data()
    {
        // Each row gives the text in the badge field, then what must come out of it: the field's
        // text afterwards, the badge used as key, the half looked for, and the id of the record
        // found.
        QTest::addColumn<int>("empresa");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("textoDepois");
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("banda");
        QTest::addColumn<int>("registro"); // 0: not found

        // The date as printed on the labels, eight characters. A full label thus has 4 for the
        // badge, 8 for the date and, if it names a half, one more: 13 in all.
        const QString d = fixture.today();
        QTest::newRow("four-digit badge, prefix of badge/sequence") << 1 << "0110"
                                                                    << "0110"
                                                                    << "0110"
                                                                    << "AB" << 10;
        QTest::newRow("label of half A") << 1 << "0110" + d + "A"
                                         << "0110" + d + "A"
                                         << "0110"
                                         << "A" << 10;
        QTest::newRow("half B after half A") << 1 << "0109" + d + "B"
                                             << "0109" + d + "B"
                                             << "0109"
                                             << "B" << 9;
        // A badge typed without its leading zero gives 3 + 8 = 11 characters. The zero is put in
        // front and written back to the field, so the operator sees the full label.
        QTest::newRow("eleven characters gain a zero") << 1 << "110" + d << "0110" + d << "0110"
                                                       << "AB" << 10;
        // Blanks are dropped for the search but stay in the field. Badge and half are still cut
        // from the right places.
        QTest::newRow("surrounding blanks") << 1 << "  0110" + d + "A "
                                            << "  0110" + d + "A "
                                            << "0110"
                                            << "A" << 10;
        // Record 9 exists, but a half that is already classified counts as not found. This keeps a
        // label from being classified twice.
        QTest::newRow("half A already classified") << 1 << "0109" + d + "A"
                                                   << "0109" + d + "A"
                                                   << "0109"
                                                   << "A" << 0;
        // A badge without a half asks for the whole carcass. As half A of record 9 is classified
        // already, the carcass is no longer available as a whole, though half B alone is.
        QTest::newRow("whole carcass while half A is classified") << 1 << "0109"
                                                                  << "0109"
                                                                  << "0109"
                                                                  << "AB" << 0;
        // A short badge is filled up to four digits for the search, here "0010". Unlike the
        // eleven-character case, the field keeps what was typed.
        QTest::newRow("two digits gain two zeros") << 1 << "10"
                                                   << "10"
                                                   << "0010"
                                                   << "AB" << 0;
        // Company 2 reads the badge by itself, with no date behind it, and still gets record 36.
        QTest::newRow("badge alone (method C)") << 2 << "0106"
                                                << "0106"
                                                << "0106"
                                                << "AB" << 36;
        // Blanks around the text are dropped, but the part after the slash stays in the key: with
        // this method the key isn't cut to four characters.
        QTest::newRow("badge alone keeps its text") << 2 << " 0106/6 "
                                                    << " 0106/6 "
                                                    << "0106/6"
                                                    << "AB" << 36;
    }
    void lookup()
    {
        QFETCH(int, empresa);
        QFETCH(QString, texto);
        QFETCH(QString, textoDepois);
        QFETCH(QString, chave);
        QFETCH(QString, banda);
        QFETCH(int, registro);
        auto e = estacao(empresa);
        const int auditoria = linhasAuditoria();
        // The lookup takes the text by reference and may change it, as it does with the screen's
        // field, so it works on a copy of the fetched value.
        QString campo = texto;
        const EstacaoClassificacao::Localizacao r = e->LocalizaRegistroAbate(campo);
        QCOMPARE(campo, textoDepois);
        QCOMPARE(r.chave, chave);
        // The half is set in both outcomes, so after a failed lookup the station stands on the
        // half that was asked for.
        QCOMPARE(e->vBanda, banda);
        QCOMPARE(r.encontrado, registro != 0);
        if (registro != 0) {
            QCOMPARE(e->registro.valor(QStringLiteral("ID_REGISTRO_ABATE")).toInt(), registro);
            // A record found is already open for editing: the screen can put values into it
            // without another step. Neither a notice nor an audit row goes with it.
            QCOMPARE(e->registro.cds_Registro().state(), CachedDataSet::State::Edit);
            QVERIFY(ui.avisos.isEmpty());
            QCOMPARE(linhasAuditoria(), auditoria);
        } else {
            QVERIFY(!e->registro.temLinha());
            // A failed lookup gives one notice and one audit row. The message is the same for an
            // unknown badge and for one already read, and its trailing blank is part of it.
            QCOMPARE(ui.avisos, QStringList{QStringLiteral("Crachá inexistente ou Já foi Lido ! ")});
            QCOMPARE(linhasAuditoria(), auditoria + 1);
            // The two ids are empty since there is no record; the text logged is the one left in
            // the field, not the shortened key.
            QCOMPARE(fixture.plant()
                         .scalar(QStringLiteral(
                             "SELECT observacao FROM kolma.log_kolma ORDER BY id_log_kolma DESC "
                             "LIMIT 1"))
                         .toString(),
                     QStringLiteral("ID_LOTE_ABATE:; ID_REGISTRO_ABATE:; Codigo de Barras:") + textoDepois);
        }
    }

    void lookupWithoutKeyOrNumber()
    {
        auto e = estacao(1);
        QString campo = QStringLiteral("0110");
        QVERIFY(e->LocalizaRegistroAbate(campo).encontrado);
        const int auditoria = linhasAuditoria();

        // Blanks only: nothing happens.
        campo = QStringLiteral("   ");
        // An empty key ends the lookup before anything is closed, so the record of the previous
        // reading stays open and can still be saved.
        QVERIFY(e->LocalizaRegistroAbate(campo).chave.isEmpty());
        QVERIFY(e->registro.temLinha());

        // A badge that is no number: the conversion error, the working copy closed, no audit.
        campo = QStringLiteral("AB12") + fixture.today();
        // The message quotes the badge part, "AB12", and not the whole text with its date. QFAIL
        // is reached if no exception came.
        try {
            e->LocalizaRegistroAbate(campo);
            QFAIL("a badge that is not a number was looked up");
        } catch (const AppError& error) {
            QCOMPARE(error.message(), QStringLiteral("'AB12' não é um valor inteiro válido"));
        }
        // By the time the conversion fails, the previous record has been closed. The station is
        // thus left without a record, where a save could otherwise hit the wrong carcass.
        QVERIFY(!e->registro.aberto());
        QVERIFY(ui.avisos.isEmpty());
        QCOMPARE(linhasAuditoria(), auditoria);
    }

    void workingCopySendsOnlyChangedColumnsByKey()
    {
        auto e = estacao(1);
        QString campo = QStringLiteral("0110");
        QVERIFY(e->LocalizaRegistroAbate(campo).encontrado);
        // Values are changed directly in the cached record here, past the rules of the screen, to
        // see what the update itself lets through.
        CachedDataSet& cds = e->registro.cds_Registro();
        // Columns that never reach the database, even when changed in memory.
        cds.setValue(QStringLiteral("CRACHA"), QStringLiteral("9999/1"));
        cds.setValue(QStringLiteral("DATA_ABATE"), QDate(2000, 1, 1));
        cds.setValue(QStringLiteral("NUMERO_LOTE"), 999);
        cds.setValue(QStringLiteral("ID_IDADE"), 3);
        cds.setValue(QStringLiteral("ULTIMO_PONTO_ATUALIZADO"), QStringLiteral("FIN"));
        cds.post();
        // The result is the number of errors. Zero is expected although some of the changed
        // columns are held back: leaving them out is not an error.
        QCOMPARE(cds.applyUpdates(fixture.library().DBXConnection), 0);
        // Badge and date still have their old values, while the age band 3 and the last point FIN
        // were written: "0110/10 <today> 3 FIN".
        QCOMPARE(fixture.plant()
                     .scalar(QStringLiteral(
                         "SELECT cracha || ' ' || data_abate::text || ' ' || id_idade || ' ' || "
                         "ultimo_ponto_atualizado FROM kolma_pec.registro_abate "
                         "WHERE id_registro_abate = 10"))
                     .toString(),
                 QStringLiteral("0110/10 ") +
                     fixture.plant().scalar(QStringLiteral("SELECT CURRENT_DATE::text")).toString() +
                     QStringLiteral(" 3 FIN"));

        // Without the age panel the age band stays in memory only.
        fixture.plant().exec(
            QStringLiteral("UPDATE kolma_pec.parametros SET informar_idade_classif_final = 0 "
                           "WHERE codigo_empresa = 1"));
        // The parameters are kept in memory, so a change in the table has no effect until they are
        // opened again.
        e->abrirParametros();
        campo = QStringLiteral("0110");
        QVERIFY(e->LocalizaRegistroAbate(campo).encontrado);
        e->registro.cds_Registro().setValue(QStringLiteral("ID_IDADE"), 5);
        e->registro.cds_Registro().post();
        e->registro.cds_Registro().applyUpdates(fixture.library().DBXConnection);
        // The 3 is left from the first half of the test. The 5 was accepted by the cached record
        // but didn't reach the table.
        QCOMPARE(fixture.plant()
                     .scalar(QStringLiteral("SELECT id_idade FROM kolma_pec.registro_abate WHERE "
                                            "id_registro_abate = 10"))
                     .toInt(),
                 3);
    }

    void enterInTheBadgeFieldLooksUp_data()
    {
        // The last column is what DBText3 shows afterwards: the sequence of the record found, or
        // nothing when there is none.
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("textoDepois");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("sequencial");
        const QString d = fixture.today();
        QTest::newRow("typed three-digit badge") << "110" + d << "0110" + d << ""
                                                 << "10";
        QTest::newRow("half already read") << "0109" + d + "A"
                                           << "0109" + d + "A"
                                           << "Crachá inexistente ou Já foi Lido ! "
                                           << "";
        QTest::newRow("not a number") << "AB12"
                                      << "AB12"
                                      << "'AB12' não é um valor inteiro válido"
                                      << "";
    }
    void enterInTheBadgeFieldLooksUp()
    {
        QFETCH(QString, texto);
        QFETCH(QString, textoDepois);
        QFETCH(QString, mensagem);
        QFETCH(QString, sequencial);
        // Automatic printing off: a found record waits in editing for the save.
        ModalWatcher watcher;
        auto form = tela(1);
        form->CheckBoxEtiqueta->setChecked(false);
        form->activateWindow();
        // Key events and focus need an active window; without this wait the Return key could be
        // lost.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->EditCracha->setText(texto);
        form->EditCracha->setFocus();
        QTest::keyClick(form->EditCracha, Qt::Key_Return);
        QCOMPARE(form->EditCracha->text(), textoDepois);
        QCOMPARE(form->DBText3->text(), sequencial);
        if (mensagem.isEmpty()) {
            QCOMPARE(watcher.count(), 0);
            QCOMPARE(form->DBText2->text(), QStringLiteral("101"));
            QCOMPARE(form->DBText1->text(), QStringLiteral("1"));
            QCOMPARE(form->estacao().registro.cds_Registro().state(), CachedDataSet::State::Edit);
        } else {
            QCOMPARE(watcher.count(), 1);
            QCOMPARE(watcher.last().message, mensagem);
        }
        // After a hit, a miss and an error alike, the focus stays in the badge field, so the next
        // badge can be read without touching the mouse.
        QCOMPARE(form->focusWidget(), form->EditCracha);
        QVERIFY(form->isVisible());
    }

    // Pasted text the plant cannot store or the audit row cannot hold goes the not-found way: the
    // message, and the audit row with what the row can keep.
    void pastedBadgesGoTheNotFoundWay_data()
    {
        // Covers both ways of reading: company 2 searches by the badge alone, company 1 by a label
        // with a date. Each is tried with a NUL character and with a very long text.
        QTest::addColumn<int>("empresa");
        QTest::addColumn<QString>("texto");
        const QString d = fixture.today();
        const QChar nul(0);
        QTest::newRow("NUL in a badge alone") << 2 << QStringLiteral("01") + nul + QStringLiteral("06");
        QTest::newRow("NUL after a label's badge") << 1 << QStringLiteral("0999") + nul + d;
        QTest::newRow("32,767 characters, badge alone") << 2 << QString(32767, QLatin1Char('7'));
        // 4 + 32763 characters give the same 32767 as in the row above, now with a leading badge.
        QTest::newRow("32,767 characters, label")
            << 1 << QStringLiteral("0999") + QString(32763, QLatin1Char('1'));
    }
    void pastedBadgesGoTheNotFoundWay()
    {
        QFETCH(int, empresa);
        QFETCH(QString, texto);
        ModalWatcher watcher;
        auto form = tela(empresa);
        QCOMPARE(watcher.count(), 0);
        const int auditoria = linhasAuditoria();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        form->EditCracha->setText(texto);
        form->EditCracha->setFocus();
        QTest::keyClick(form->EditCracha, Qt::Key_Return);
        QCOMPARE(watcher.count(), 1);
        QCOMPARE(watcher.last().message, QStringLiteral("Crachá inexistente ou Já foi Lido ! "));
        QVERIFY(!form->estacao().registro.temLinha());
        // One row more shows that the audit insert itself coped with the text; a database error
        // there would leave the count unchanged.
        QCOMPARE(linhasAuditoria(), auditoria + 1);
        const QString prefixo = QStringLiteral("ID_LOTE_ABATE:; ID_REGISTRO_ABATE:; Codigo de Barras:");
        // The audit text is limited to 4000 characters. The prefix takes 53 of them, so at most
        // 3947 characters of the badge text are kept, counted from its start.
        QString esperado = prefixo + texto.left(4000 - prefixo.size());
        // PostgreSQL can't store a NUL in a text, so the replacement character is expected in its
        // place. One character takes the place of one, and the length stays the same.
        esperado.replace(QChar(0), QChar(QChar::ReplacementCharacter));
        QCOMPARE(
            fixture.plant()
                .scalar(QStringLiteral("SELECT observacao FROM kolma.log_kolma ORDER BY id_log_kolma DESC "
                                       "LIMIT 1"))
                .toString(),
            esperado);
        // Checks the expected value itself: 4000 for the long texts, and 53 + 5 = 58 for "01",
        // NUL, "06".
        QCOMPARE(esperado.size(), texto.size() > 3000 ? 4000 : prefixo.size() + texto.size());
    }

    // --- Reference lists ----------------------------------------------------------------------

    void speciesListOfTheRecord_data()
    {
        // The species offered depend on the company's parameters and on the record: the species
        // negotiated for the lot, those of the animal's sex, or the active ones that have a
        // gender. In all five rows the current entry is the first of the list.
        QTest::addColumn<int>("empresa");
        QTest::addColumn<QString>("cracha");
        QTest::addColumn<QStringList>("preparo");
        QTest::addColumn<QStringList>("especies");
        QTest::addColumn<QString>("atual");
        QTest::newRow("negotiated species of lot 101")
            << 1 << "0110" << QStringList() << QStringList{"BOI", "VACA"} << "BOI";
        QTest::newRow("negotiated species of lot 102")
            << 1 << "0116" << QStringList() << QStringList{"NOVILHA", "VACA"} << "NOVILHA";
        QTest::newRow("gender confirmed here: male animal")
            << 2 << "0106" << QStringList() << QStringList{"BOI", "TOURO INTEIRO"} << "BOI";
        // The same badge as in the row before with the sex changed to F. The list has no species
        // in common with the other one, so a list left over from an earlier record would be
        // noticed.
        QTest::newRow("gender confirmed here: female animal")
            << 2 << "0106"
            << QStringList{QStringLiteral(
                   "UPDATE kolma_pec.registro_abate SET sexo = 'F' WHERE id_registro_abate = 36")}
            << QStringList{"NOVILHA", "VACA"} << "NOVILHA";
        // With the confirmation switched off, the sex of the animal no longer narrows the list.
        QTest::newRow("every active species with a gender")
            << 2 << "0106"
            << QStringList{QStringLiteral("UPDATE kolma_pec.parametros SET confirmar_genero_clas_final = 0 "
                                          "WHERE codigo_empresa = 2")}
            << QStringList{"BOI", "NOVILHA", "TOURO INTEIRO", "VACA"} << "BOI";
    }
    void speciesListOfTheRecord()
    {
        QFETCH(int, empresa);
        QFETCH(QString, cracha);
        QFETCH(QStringList, preparo);
        QFETCH(QStringList, especies);
        QFETCH(QString, atual);
        setup(preparo);
        auto e = estacao(empresa);
        // Opens the record straight from badge and half, without taking a label apart. The lists
        // are loaded as part of it.
        QVERIFY(e->AbreRegistroAbate(cracha, QStringLiteral("AB")));
        const ListaDados& lista = e->listas.Q_Especie;
        QCOMPARE(coluna(lista, QStringLiteral("DESCRICAO")), especies);
        QCOMPARE(lista.valor(QStringLiteral("DESCRICAO")).toString(), atual);
        // The age list follows the species shown.
        QCOMPARE(e->listas.idadeCarregadaPara(), lista.valor(QStringLiteral("ID_ESPECIE_GADO")));
    }

    void ageListFollowsTheSpecies_data()
    {
        QTest::addColumn<QString>("especie");
        QTest::addColumn<QStringList>("idades");
        // The complete list of ages in its expected order, which is not alphabetical.
        const QStringList todas{"DENTE DE LEITE", "2 DENTES", "4 DENTES", "6 DENTES", "8 DENTES"};
        QTest::newRow("castrated male") << "BOI" << QStringList{"2 DENTES", "4 DENTES", "6 DENTES"};
        QTest::newRow("female") << "VACA" << todas;
        // A gender with no age rows of its own is not restricted: the complete list is offered,
        // not an empty one.
        QTest::newRow("gender without age rows") << "TOURO INTEIRO" << todas;
    }
    void ageListFollowsTheSpecies()
    {
        QFETCH(QString, especie);
        QFETCH(QStringList, idades);
        auto e = estacao(2);
        // Lot 201's company slaughters every species; moving the species list reloads the ages.
        e->listas.abrirEspecies(3, 0, QStringLiteral("M"));
        // Moving the species list is enough; nothing here asks for the ages to be loaded. The
        // check after it therefore covers the link between the two lists.
        QVERIFY(e->listas.Q_Especie.localizar(QStringLiteral("DESCRICAO"), especie));
        QCOMPARE(coluna(e->listas.Q_Idade, QStringLiteral("DESCRICAO")), idades);
        // After a reload the list stands on its first entry again, whatever was selected for the
        // species before.
        QCOMPARE(e->listas.Q_Idade.linhaAtual(), 0);
    }

    void referenceQueries()
    {
        // Goes through the smaller lookup queries in turn. They share one station, and each
        // opening replaces the result of the one before, so a check belongs to the opening
        // directly above it.
        auto e = estacao(1);
        ConsultasReferencia& c = e->consultas;
        const auto linhas = [](const ListaDados& l) { return l.linhas(); };

        c.abrirValidaIdadeGenero(1, 2); // BOI, 2 DENTES
        QCOMPARE(linhas(c.Q_ValidaIdadeGenero), 1);
        c.abrirValidaIdadeGenero(1, 1); // BOI, DENTE DE LEITE
        QCOMPARE(linhas(c.Q_ValidaIdadeGenero), 0);
        c.abrirValidaIdadeGenero(4, 5); // TOURO: a gender without age rows
        QCOMPARE(linhas(c.Q_ValidaIdadeGenero), 1);
        c.abrirValidaIdadeGenero(5, 1); // BUFALO: no gender
        QCOMPARE(linhas(c.Q_ValidaIdadeGenero), 0);
        c.abrirValidaIdadeGenero(0, 1); // any species
        QVERIFY(linhas(c.Q_ValidaIdadeGenero) >= 1);

        // Months differ in length, so the age in the document is accepted within one month of 20.
        // serverTimeIsTruncated() looks at the exact limit.
        c.abrirBuscaDIA(1);
        QCOMPARE(c.Q_BuscaDIA.valor(QStringLiteral("ID_IDADE")).toInt(), 2);
        QVERIFY(qAbs(c.Q_BuscaDIA.valor(QStringLiteral("IDADE_MESES")).toDouble() - 20.0) < 1.0);

        c.abrirMotivoDesclassifica(QStringLiteral("HEMATOMA"), 1);
        QCOMPARE(c.Q_MotivoDesclassifica.valor(QStringLiteral("DESCLASSIFICA")).toInt(), 1);
        QCOMPARE(c.Q_MotivoDesclassifica.valor(QStringLiteral("SIGLA")).toString(), QStringLiteral("UE"));
        // The same reason with another second argument: the row is still found, but it no longer
        // disqualifies. That is different from the inactive reason below, which gives no row.
        c.abrirMotivoDesclassifica(QStringLiteral("HEMATOMA"), 4);
        QCOMPARE(c.Q_MotivoDesclassifica.valor(QStringLiteral("DESCLASSIFICA")).toInt(), 0);
        c.abrirMotivoDesclassifica(QStringLiteral("ANTIGO"), 1); // inactive reason
        QCOMPARE(linhas(c.Q_MotivoDesclassifica), 0);

        c.abrirHistoricoAnomalia(6);
        QCOMPARE(coluna(c.Q_HistoricoAnomalia, QStringLiteral("MOTIVO_DESCLASSIFICACAO")),
                 QStringList{QStringLiteral("HEMATOMA")});
        c.abrirHistoricoAnomalia(12); // only the document's age anomaly
        QCOMPARE(linhas(c.Q_HistoricoAnomalia), 0);

        c.abrirBuscaNomenclaturaAbate(1, 1, 2, 1, 2);
        QCOMPARE(c.Q_BuscaNomenclaturaAbate.valor(QStringLiteral("ID_NOMENCLATURA_ABATE")).toInt(), 1);
        // One argument changed, and there is no match. The query has no fallback to a similar
        // entry, so callers must be ready for an empty result.
        c.abrirBuscaNomenclaturaAbate(2, 1, 2, 1, 2);
        QCOMPARE(linhas(c.Q_BuscaNomenclaturaAbate), 0);

        // The latest weighed half of the day: record 9's half A.
        c.abrirUltimaCaracaPesada(e->dataAbate(), 1, 0);
        QCOMPARE(linhas(c.Q_UltimaCaracaPesada), 1);
        QCOMPARE(c.Q_UltimaCaracaPesada.valor(QStringLiteral("SEQUENCIA_ABATE")).toInt(), 9);
        QCOMPARE(c.Q_UltimaCaracaPesada.valor(QStringLiteral("BANDA")).toString(), QStringLiteral("A"));
        // The last argument alone differs from the call above, and the list is empty.
        c.abrirUltimaCaracaPesada(e->dataAbate(), 1, 1);
        QCOMPARE(linhas(c.Q_UltimaCaracaPesada), 0);

        // Addressing is used when its parameter is on and the production line has no storage plan.
        // The parameter is set here, as the demo may ship with it off; the plan then overrules it.
        QCOMPARE(c.utilizaPlanoArmazenagem(), 0);
        fixture.plant().exec(QStringLiteral("UPDATE kolma_pec.parametros SET utiliza_end_class_final = 1 "
                                            "WHERE codigo_empresa = 1"));
        e->abrirParametros();
        QVERIFY(e->usaEnderecamento());
        fixture.plant().exec(
            QStringLiteral("UPDATE kolma_pcp.linha_producao SET utiliza_plano_armazenagem = 1"));
        // Like the parameters, the production line is read when it is opened. Without this call
        // the new switch would go unnoticed.
        e->abrirLinhaProducao();
        QCOMPARE(c.utilizaPlanoArmazenagem(), 1);
        QVERIFY(!e->usaEnderecamento());

        QVERIFY(e->RacaControlaClassificacao(1));
        QVERIFY(!e->RacaControlaClassificacao(2));
        // An unknown id gives false, the same as a known one without the control, so it raises no
        // error.
        QVERIFY(!e->RacaControlaClassificacao(999));
    }

    // --- Progress lists -----------------------------------------------------------------------

    void progressListsOfTheDay_data()
    {
        // The column metades holds sequence and half in the order of the list, the latest first;
        // ultima is the last classified sequence shown above it.
        QTest::addColumn<int>("empresa");
        QTest::addColumn<QByteArray>("estacaoTrabalho");
        QTest::addColumn<QStringList>("metades");
        QTest::addColumn<QString>("ultima");
        // Here every half has a row of its own. Sequence 9 appears with A alone, because its half
        // B isn't classified yet.
        QTest::newRow("per-half plant")
            << 1 << QByteArray("ESTACAO01")
            << QStringList{"9A", "8B", "8A", "7B", "7A", "6B", "6A", "5B", "5A"} << "9";
        // Company 2 classifies the carcass in one go, so a sequence has one row, marked AB.
        QTest::newRow("whole-carcass plant")
            << 2 << QByteArray("ESTACAO01") << QStringList{"5AB", "4AB", "3AB", "2AB", "1AB"} << "5";
        // The halves classified at ESTACAO01 don't appear at a DIF station. With none of its own,
        // list and last sequence are both empty.
        QTest::newRow("DIF station: its own classifications only")
            << 1 << QByteArray("DIF01") << QStringList() << "";
    }
    void progressListsOfTheDay()
    {
        QFETCH(int, empresa);
        QFETCH(QByteArray, estacaoTrabalho);
        QFETCH(QStringList, metades);
        QFETCH(QString, ultima);
        // The demo carcasses are weighed already and would not be listed, so their weighings are
        // detached first.
        setup({kSemPesagem});
        auto e = estacao(empresa, estacaoTrabalho);
        QVERIFY(e->progresso.AtualizaListasClassificacao());
        const ListaDados& lista = e->progresso.Q_CarcacasClassificadas;
        QStringList vistas;
        for (int i = 0; i < lista.linhas(); ++i)
            vistas << lista.valor(i, QStringLiteral("SEQUENCIA_ABATE")).toString() +
                          lista.valor(i, QStringLiteral("BANDA")).toString();
        QCOMPARE(vistas, metades);
        QCOMPARE(e->progresso.ultimaSequenciaClassificada().toString(), ultima);
        QVERIFY(e->progresso.Q_Classificados.ativa());

        // The station isn't opened again after this change, so the refresh itself has to look up
        // the country.
        fixture.plant().exec(QStringLiteral("UPDATE kolma.config_kolma SET codigo_pais_empresa = '1058'"));
        // The return value tells whether the lists per lot are in use. When they are not, both are
        // closed, so no old figures stay on the screen.
        QVERIFY(!e->progresso.AtualizaListasClassificacao());
        QVERIFY(!e->progresso.Q_Classificados.ativa());
        QVERIFY(!e->progresso.Q_AClassificar.ativa());
    }

    // A classified half stays in "Carcaças Classificadas" until its own weight is on its weighing.
    void halvesLeaveTheListWithTheirOwnWeight_data()
    {
        // The text holds the two weights as they go into the statement, half A first. A weight of
        // 0 and a missing one both mean that the half hasn't been weighed, so "130, 0" and "130,
        // NULL" leave 5B in the list.
        QTest::addColumn<QString>("pesos"); // the weighing of record 5 (both halves classified), "" for none
        QTest::addColumn<QStringList>("listadas");
        QTest::newRow("no weighing") << QString() << QStringList{"5B", "5A"};
        QTest::newRow("both halves weighed") << QStringLiteral("130, 128") << QStringList();
        QTest::newRow("half B not weighed yet") << QStringLiteral("130, 0") << QStringList{"5B"};
        QTest::newRow("half B weight unknown") << QStringLiteral("130, NULL") << QStringList{"5B"};
        QTest::newRow("half A not weighed yet") << QStringLiteral("0, 128") << QStringList{"5A"};
    }
    void halvesLeaveTheListWithTheirOwnWeight()
    {
        QFETCH(QString, pesos);
        QFETCH(QStringList, listadas);
        // An empty text stands for a record that points to no weighing at all, which isn't the
        // same as a weighing with empty weights.
        if (pesos.isEmpty()) {
            setup({QStringLiteral("UPDATE kolma_pec.registro_abate SET id_carcaca_pesagem = NULL "
                                  "WHERE id_registro_abate = 5")});
        } else {
            // The weighing is created first, and then record 5 is pointed at it. The number 900 is
            // a fixed id for this test, used in both statements.
            setup({QStringLiteral(
                       "INSERT INTO kolma_pec.carcaca_pesagem (id_carcaca_pesagem, id_lote_abate, "
                       "codigo_empresa, data_abate, nome_terminal, local_pesagem_dif, peso1, peso2) VALUES "
                       "(900, 1, 1, CURRENT_DATE, 'BALANCA01', 'A', %1)")
                       .arg(pesos),
                   QStringLiteral("UPDATE kolma_pec.registro_abate SET id_carcaca_pesagem = 900 WHERE "
                                  "id_registro_abate = 5")});
        }
        auto e = estacao(1);
        e->progresso.AtualizaListasClassificacao();
        const ListaDados& lista = e->progresso.Q_CarcacasClassificadas;
        QStringList vistas;
        for (int i = 0; i < lista.linhas(); ++i) {
            // Other sequences of the day may be listed as well, so the comparison is limited to
            // sequence 5. The order within it, B before A, still counts.
            if (lista.valor(i, QStringLiteral("SEQUENCIA_ABATE")).toInt() == 5)
                vistas << QStringLiteral("5") + lista.valor(i, QStringLiteral("BANDA")).toString();
        }
        QCOMPARE(vistas, listadas);
    }

    void refreshKeepsTheOperatorsRow()
    {
        setup({kSemPesagem});
        ModalWatcher watcher;
        auto form = tela(1);
        ListaDados& lista = form->estacao().progresso.Q_CarcacasClassificadas;
        QTableView* grade = form->grdCarcacasClassificadas;
        // Sequence and half of the list's current row, such as "7B". It is read anew at each call,
        // because the refresh by timer changes the list in between.
        const auto atual = [&]() -> QString {
            return lista.valor(QStringLiteral("SEQUENCIA_ABATE")).toString() +
                   lista.valor(QStringLiteral("BANDA")).toString();
        };
        // At 50 ms the timer runs many times within the time the QTRY checks wait. At its normal 5
        // seconds a check could give up before the first refresh.
        form->TimerClassificados()->setInterval(50);

        // The operator picks 7B; half A of record 10 is classified elsewhere and comes on top.
        grade->setCurrentIndex(grade->model()->index(3, 0));
        // The rows begin with 9A, 8B, 8A, 7B, so index 3 is 7B. Selecting it in the grid has to
        // move the list's current row too.
        QCOMPARE(atual(), QStringLiteral("7B"));
        fixture.plant().exec(QStringLiteral(
            "UPDATE kolma_pec.registro_abate SET classificado = 1 WHERE id_registro_abate = 10"));
        // Waits until the timer has brought in the new half; the checks that follow would prove
        // nothing before that.
        QTRY_COMPARE(lista.valor(0, QStringLiteral("SEQUENCIA_ABATE")).toInt(), 10);
        QCOMPARE(atual(), QStringLiteral("7B"));
        // The new row on top pushes 7B down by one. Grid and list have to agree on the new
        // position, as a selection kept by row number would now be on 8A.
        QCOMPARE(grade->currentIndex().row(), lista.linhaAtual());
        QCOMPARE(linhaDaGrade(grade, grade->currentIndex().row()).section(QLatin1Char('|'), 0, 1),
                 QStringLiteral("7|B"));

        // On the top row: the other half of the same carcass arrives; the operator's half stays.
        grade->setCurrentIndex(grade->model()->index(0, 0));
        // The new top row, selected for the second part. A row that goes unnoticed is most likely
        // here, where the new one arrives directly above the selected one.
        QCOMPARE(atual(), QStringLiteral("10A"));
        fixture.plant().exec(QStringLiteral("UPDATE kolma_pec.registro_abate SET classificado_banda_b = 1, "
                                            "data_class_banda_b = LOCALTIMESTAMP(0) + interval '1 minute' "
                                            "WHERE id_registro_abate = 10"));
        // The time of half B is set a minute ahead, so it sorts above half A whatever the time of
        // that one.
        QTRY_COMPARE(lista.valor(0, QStringLiteral("BANDA")).toString(), QStringLiteral("B"));
        QCOMPARE(atual(), QStringLiteral("10A"));
        // 10A has moved from row 0 to row 1. A search for sequence 10 alone would have stopped at
        // 10B, so the row has to be found again by sequence and half together.
        QCOMPARE(grade->currentIndex().row(), 1);
        QCOMPARE(watcher.count(), 0);
    }
};

// Real widgets are created, so a full QApplication is needed, unlike in a test without a GUI.
QTEST_MAIN(TestStation)
#include "tst_station.moc"
