// Labels on the test plant: field layouts and template layouts written byte for byte to file
// ports, the printing plan and the layout check, the job's printers, copies, half and ports, the
// registration of the printing, printer ports that fail or stall, and the labels of a save in the
// station. Real PostgreSQL, real files, FIFOs and sockets; the station offscreen.
#include "data/AppError.h"
#include "data/Global_Library.h"
#include "labels/ImpressaoEtiquetasEstacao.h"
#include "labels/LayoutCampos.h"
#include "labels/LayoutTemplate.h"
#include "labels/ProgressoEtiquetas.h"
#include "labels/TImprimeEtqClass.h"
#include "platform/FakePrinterPorts.h"
#include "platform/PrinterPorts.h"
#include "station/screen/TF_ClassificacaoFinal.h"
#include "station/workstation/EstacaoClassificacao.h"
#include "station/workstation/ParametrosClassificacao.h"
#include "support/ModalWatcher.h"
#include "support/RecordingSoundPlayer.h"
#include "support/StationFixture.h"
#include "support/TestPlant.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The tables that initTestCase hands to the fixture: those a station save touches, plus the
// parameter row that definirResolucao updates and the three tables that layoutCampos and
// layoutTemplate insert into. A helper that starts writing to another table needs that table
// listed here or in saveTables().
const QStringList kTabelas =
    StationFixture::saveTables() + QStringList{QStringLiteral("kolma_pcp.parametro_balanca"),
                                               QStringLiteral("kolma_ven.layout_exp"),
                                               QStringLiteral("kolma_ven.layout_exp_registro"),
                                               QStringLiteral("kolma_ven.layout_exp_campo")};

// The three parameters every data query has; the values ride on a VALUES list.
QString consulta(const QString& linhas, const QString& colunas, const QString& extra = {})
{
    // The parameters sit in a one-row subselect joined to each row, and "v.*" keeps them out of
    // the result unless a test adds "p.something" by replacing that text. The column origem holds
    // the piece number, which the job compares with a printer's Pecas. extra lands right after
    // "e", so it has to begin with its own comma. The three-argument arg() substitutes in one
    // pass, so a "%2" inside the row values would stay as it is.
    return QStringLiteral("SELECT v.* FROM (VALUES %1) v(%2) CROSS JOIN (SELECT CAST(:CRACHA AS text) c, "
                          "CAST(:DATA_ABATE AS date) d, CAST(:EMPRESA AS integer) e %3) p")
        .arg(linhas, colunas, extra);
}

// What the job did to the caption and the gauge.
class ProgressoGravado : public ProgressoEtiquetas {
public:
    void mostrarLegenda(bool visivel) override { legenda = visivel; }
    void mostrarBarra(bool visivel) override { barra = visivel; }
    // Restarts the count on each call, so an object that serves two jobs, as in jobCopies, doesn't
    // add the second run's steps to the first.
    void iniciar(int m) override
    {
        maximo = m;
        avancos = 0;
    }
    void avancar() override { ++avancos; }

    bool legenda = false;
    bool barra = false;
    // -1 tells a job that never called iniciar() from one that announced a maximum of 0.
    int maximo = -1;
    int avancos = 0;
};

// A listening socket whose accept queue is full: the next connection never completes.
class ServidorLotado {
public:
    // The order matters: bind and listen first, then ask for the port, then connect. The queue has
    // to be full before porta is handed to a test, or that test's connection would complete and
    // the timeout it wants to see would not happen.
    ServidorLotado()
    {
        m_servidor = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zero-initialised, so sin_port is 0 and the kernel picks a free port; no fixed number can
        // collide with another process.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // With a backlog of 0 Linux still keeps room for one completed connection, which is why
        // the loop below makes two attempts and not none. A failure ends the whole run, since a
        // constructor can't report a failed test.
        if (::bind(m_servidor, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(m_servidor, 0) != 0)
            qFatal("the full server could not listen");
        // getsockname() overwrites the address with the bound one, including the port the kernel
        // chose; the connects below reuse it, so they have to come after this call.
        socklen_t n = sizeof a;
        ::getsockname(m_servidor, reinterpret_cast<sockaddr*>(&a), &n);
        porta = ntohs(a.sin_port);
        // Fills the queue: accepted by the kernel, never by anyone.
        for (int i = 0; i < 2; ++i) {
            const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            // Non-blocking: it answers "in progress"; the kernel completes it into the queue.
            (void)::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
            // The descriptors are kept for the destructor. Nothing is ever written to them or
            // accepted on the other side; their only use is to occupy the queue.
            m_clientes << c;
        }
        // The connects returned at once, before their handshakes were over. The pause lets the
        // kernel place them in the queue before a test tries the port.
        QThread::msleep(100);
    }
    ~ServidorLotado()
    {
        for (int c : std::as_const(m_clientes))
            ::close(c);
        ::close(m_servidor);
    }
    quint16 porta = 0;

private:
    int m_servidor = -1;
    QList<int> m_clientes;
};
} // namespace

// Most tests follow one path: a helper writes a layout to the database, job() builds a job for
// LPT1, imprimirEtiquetas runs it, and impresso() reads back the bytes for an exact comparison.
// Tests that redirect a port call mapearPortas before they create the PrinterPorts or open the
// station; keep that order. Tests of the station go through tela() and salvarRegistro10 instead.
// All of them share one fixture, which init() brings back to company 1 and file ports.
class TestLabels : public QObject {
    Q_OBJECT

    StationFixture fixture;

    QString arquivo(const QString& porta) const { return fixture.printerFile(porta); }

    QByteArray impresso(const QString& porta) const { return fixture.printed(porta); }

    // Port names and their devices; LPT1 and LPT2 write to files unless a test says otherwise.
    void mapearPortas(const QMap<QString, QString>& outras = {}) { fixture.writeSettings(outras); }

    Connection& conexao() { return Global_Library->DBXConnection; }

    // A field layout: fields as "register|type|content|format|size" separated by ";".
    void layoutCampos(int id, const QString& sql, const QString& campos)
    {
        // novo_layout 0 makes this a field layout, built from the registers and fields below;
        // layoutTemplate writes 1 and stores the label text itself.
        fixture.plant().exec(
            QStringLiteral(
                "INSERT INTO kolma_ven.layout_exp (id_layout_exp, descricao, ativo, novo_layout, sql) "
                "VALUES (:id, 'TESTE', 1, 0, :sql)"),
            {{QStringLiteral("id"), id}, {QStringLiteral("sql"), sql}});
        // The order number runs on across registers instead of restarting in each. For
        // "1|C|L1||2;2|V|NOME||3" the two fields get 1 and 2, though they belong to registers 1
        // and 2.
        int ordem = 0;
        QList<int> registros;
        for (const QString& campo : campos.split(QLatin1Char(';'))) {
            // Empty parts are kept, so "1|V|NOME||5" still yields five parts with an empty format
            // at index 3. A field written with fewer than four bars would fail at p.at(4), and the
            // content can't hold "|" or ";".
            const QStringList p = campo.split(QLatin1Char('|'));
            const int registro = p.at(0).toInt();
            // The register row is written the first time its number appears, before the field that
            // refers to it. Fields of one register may therefore be spread over the string, as
            // long as they carry the same number.
            if (!registros.contains(registro)) {
                registros << registro;
                // The id is derived from the layout: 901 with register 2 gives 9012. Register
                // numbers have to stay between 0 and 9, because register 11 of layout 901 would
                // give 9021, which is register 1 of layout 902. The number also serves as the
                // register's order.
                fixture.plant().exec(
                    QStringLiteral("INSERT INTO kolma_ven.layout_exp_registro (id_layout_exp_registro, "
                                   "id_layout_exp, ordem) VALUES (:r, :id, :ordem)"),
                    {{QStringLiteral("r"), id * 10 + registro},
                     {QStringLiteral("id"), id},
                     {QStringLiteral("ordem"), registro}});
            }
            // NULLIF stores a missing format as NULL, not as an empty text. The counter is
            // incremented before use, so the first field has order 1.
            fixture.plant().exec(
                QStringLiteral("INSERT INTO kolma_ven.layout_exp_campo (id_layout_exp_registro, ordem, tipo, "
                               "conteudo, formato, tamanho) VALUES (:r, :ordem, :tipo, :conteudo, "
                               "NULLIF(:formato, ''), :tamanho)"),
                {{QStringLiteral("r"), id * 10 + registro},
                 {QStringLiteral("ordem"), ++ordem},
                 {QStringLiteral("tipo"), p.at(1)},
                 {QStringLiteral("conteudo"), p.at(2)},
                 {QStringLiteral("formato"), p.at(3)},
                 {QStringLiteral("tamanho"), p.at(4).toInt()}});
        }
    }

    // A null variant stores NULL, which differs from a blank template such as "  ";
    // templateLayout_data uses both. The casts give the server a type for the parameter even when
    // its value is null.
    void layoutTemplate(int id, const QString& sql, const QVariant& t203, const QVariant& t300 = {})
    {
        fixture.plant().exec(
            QStringLiteral(
                "INSERT INTO kolma_ven.layout_exp (id_layout_exp, descricao, ativo, novo_layout, sql, "
                "layout_etiqueta, layout_etiqueta_300dpi) VALUES (:id, 'TESTE', 1, 1, :sql, "
                "CAST(:t203 AS text), CAST(:t300 AS text))"),
            {{QStringLiteral("id"), id},
             {QStringLiteral("sql"), sql},
             {QStringLiteral("t203"), t203},
             {QStringLiteral("t300"), t300}});
    }

    // Chooses the template the job takes: "1" the 203 dpi one, "2" the 300 dpi one, and a null
    // variant clears the choice. Only the row of ESTACAO01 in company 1 changes, and an UPDATE
    // that matched no row would pass unnoticed here. It has to run before the job prints.
    void definirResolucao(const QVariant& codigo)
    {
        fixture.plant().exec(
            QStringLiteral("UPDATE kolma_pcp.parametro_balanca SET resolucao_impressora_zebra = "
                           "CAST(:c AS varchar) WHERE estacao = 'ESTACAO01' AND codigo_empresa = 1"),
            {{QStringLiteral("c"), codigo}});
    }

    // A job of company 1 on printer 1 (LPT1, piece 1) with one copy.
    std::unique_ptr<TImprimeEtqClass> job(PrinterPorts& portas, int layout)
    {
        // Printer 2 keeps its defaults, and so do the switches for recording the layout's use and
        // for registering the printing; a test that depends on them sets them itself. The callers
        // declare the PrinterPorts before the job, so the job is destroyed first.
        auto j = std::make_unique<TImprimeEtqClass>(conexao(), portas);
        j->IDLayout = layout;
        j->DataAbate = QDate::currentDate();
        j->QtdeEtiqueta = 1;
        // With "1" as its pieces, printer 1 takes the rows whose origem is 1, which is why many of
        // the data queries give just that number.
        j->Config[0].Porta = QStringLiteral("LPT1");
        j->Config[0].Pecas = QStringLiteral("1");
        return j;
    }

    // Turns an expected failure into a value to compare: the message of an AppError, or an empty
    // text when f ran to its end. An unrelated exception is not caught here and fails the test on
    // its own.
    QString erroDe(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const AppError& e) {
            return e.message();
        }
        return {};
    }

    std::unique_ptr<TF_ClassificacaoFinal> tela() { return fixture.openStation(); }

    // Record 10 half A saved through the station (addressing and the half-order rule off).
    void salvarRegistro10(TF_ClassificacaoFinal& form)
    {
        // A badge is the four-character number, the day and the half's letter. The lookup has to
        // come before the save, since it is what brings record 10 to the screen. Callers turn the
        // two rules off in kolma_pec.parametros before they open the station.
        form.EditCracha->setText(QStringLiteral("0110") + fixture.today() + QStringLiteral("A"));
        form.LocalizaRegistroAbate();
        form.B_GravaClick();
    }

    // The columns come back as one text joined by "|", so "classificado, imprimiu" reads "1|1"
    // once both are set.
    QString registro10(const QString& colunas) { return fixture.record(10, colunas); }

private Q_SLOTS:
    // When this check fails, Qt Test runs none of the test functions, so no test works on a plant
    // that was not prepared.
    void initTestCase() { QVERIFY(fixture.initTestCase(kTabelas)); }
    void init()
    {
        // Each step undoes something a former test may have left: label files that would be read
        // as this test's output, ports mapped to a FIFO, a socket or a missing folder, and company
        // 2, which demoFieldLayout selects.
        fixture.init();
        for (const char* porta : {"LPT1", "LPT2"})
            QFile::remove(arquivo(QLatin1String(porta)));
        mapearPortas();
        fixture.library().SetEmpresa(1);
    }
    void cleanup() { fixture.cleanup(); }
    void cleanupTestCase() { fixture.cleanupTestCase(); }

    // --- Field layouts --------------------------------------------------------------------------

    void fieldLayout_data()
    {
        // Each row gives a data query, the fields in the notation of layoutCampos and the exact
        // bytes expected on LPT1, including the CR LF that ends a line.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("campos");
        QTest::addColumn<QByteArray>("esperado");

        // AB is padded to 4 and XYZ to 5, giving "AB  XYZ  "; the two spaces inside stay and the
        // two at the end go.
        QTest::newRow("constant and string keep the inner padding, the trailing pad is trimmed")
            << consulta(QStringLiteral("(1, 'XYZ'::varchar)"), QStringLiteral("origem, nome"))
            << QStringLiteral("1|C|AB||4;1|V|NOME||5") << QByteArray("AB  XYZ\r\n");
        // The padding function also cuts: ABCDEFG with size 3 becomes ABC, and the constant
        // follows directly.
        QTest::newRow("a value longer than its size is cut")
            << consulta(QStringLiteral("(1, 'ABCDEFG'::varchar)"), QStringLiteral("origem, nome"))
            << QStringLiteral("1|V|NOME||3;1|C|!||1") << QByteArray("ABC!\r\n");
        // Padding a NULL gives NULL, which joins as nothing. "A " and "B" make "A B"; were the
        // null field padded to its size, five more spaces would stand between them.
        QTest::newRow("a null adds nothing, not its size in spaces")
            << consulta(QStringLiteral("(1, NULL::varchar)"), QStringLiteral("origem, nome"))
            << QStringLiteral("1|C|A||2;1|V|NOME||5;1|C|B||1") << QByteArray("A B\r\n");
        // 1.234.567,89 has 12 characters and is padded to 15, so three spaces follow; 0042 in size
        // 5 leaves one. The model 990D00 has no FM and would put blanks before 7,50, but numbers
        // are trimmed before they are padded.
        QTest::newRow("numbers: decimal comma and group point, integers with their model")
            << consulta(QStringLiteral("(1, 1234567.891::float8, 42::integer, 7.5::numeric(5,1))"),
                        QStringLiteral("origem, peso, lote, fator"))
            << QStringLiteral("1|V|PESO|FM9G999G990D00|15;1|V|LOTE|0000|5;1|V|FATOR|990D00|6")
            << QByteArray("1.234.567,89   0042 7,50\r\n");
        QTest::newRow("date-time with its model")
            << consulta(QStringLiteral("(1, TIMESTAMP '2026-03-04 05:06:07')"),
                        QStringLiteral("origem, quando"))
            << QStringLiteral("1|V|QUANDO|DD/MM/YYYY HH24:MI|16") << QByteArray("04/03/2026 05:06\r\n");
        // bigint and smallint columns add no text to the statement. With both fields gone each of
        // the two rows still gives one empty line, not one per register.
        QTest::newRow("unsupported types add nothing; all of them: one empty line per row")
            << consulta(QStringLiteral("(1, 5::bigint, 2::smallint), (1, 6::bigint, 3::smallint)"),
                        QStringLiteral("origem, grande, pequeno"))
            << QStringLiteral("1|V|GRANDE||5;2|V|PEQUENO||5") << QByteArray("\r\n\r\n");
        // The empty line stands between the rows and not after the last one, so the output ends
        // with BBB and a single CR LF.
        QTest::newRow("two registers: lines per alias and an empty line between rows")
            << consulta(QStringLiteral("(1, 'AAA'::varchar), (1, 'BBB'::varchar)"),
                        QStringLiteral("origem, nome"))
            << QStringLiteral("1|C|L1||2;2|V|NOME||3") << QByteArray("L1\r\nAAA\r\n\r\nL1\r\nBBB\r\n");
        // The field names the column in upper case as A"B; the statement has to turn it into the
        // quoted identifier "a""b", lower case with the quote doubled, to find the column of the
        // query.
        QTest::newRow("a quote in a column name stays inside its identifier")
            << consulta(QStringLiteral("(1, 'OK'::varchar)"), QStringLiteral("origem, \"a\"\"b\""))
            << QStringLiteral("1|V|A\"B||2") << QByteArray("OK\r\n");
        // Without a ^CI command ç is the single byte E7. The expected literal is split after \xE7
        // because the "a" that follows is a hex digit too and would otherwise be read as part of
        // the escape. The same split appears in the rows below.
        QTest::newRow("the 8-bit code page")
            << consulta(QStringLiteral("(1, 'Peça'::varchar)"), QStringLiteral("origem, nome"))
            << QStringLiteral("1|V|NOME||4")
            << QByteArray("Pe\xE7"
                          "a\r\n");
        // The code page the label declares with ^CI, from the declaration on.
        const QString aspas = QStringLiteral("(1, 'Peça – “€”'::varchar)");
        // The declaration stands in register 1 and the text in register 2, so the page chosen on
        // one line has to hold for the next. The dash, the quotes and the euro sign have one byte
        // each in this page: 96, 93, 94 and 80.
        QTest::newRow("^CI27: Windows-1252") << consulta(aspas, QStringLiteral("origem, nome"))
                                             << QStringLiteral("1|C|^XA^CI27||8;2|V|NOME||11")
                                             << QByteArray("^XA^CI27\r\nPe\xE7"
                                                           "a \x96 \x93\x80\x94\r\n");
        // Sizes count characters, not bytes. The text has 10 characters and fits in 11, though it
        // takes 19 bytes in UTF-8; cutting after the encoding would lose its end.
        QTest::newRow("^CI28: UTF-8")
            << consulta(aspas, QStringLiteral("origem, nome"))
            << QStringLiteral("1|C|^XA^CI28||8;2|V|NOME||11")
            << QByteArray("^XA^CI28\r\n") + QStringLiteral("Peça – “€”").toUtf8() + QByteArray("\r\n");
        // The page changes in the middle of a line: ç is 87 after ^CI13 and C3 A7 after ^CI28. The
        // line therefore can't be encoded as a whole with one page; each stretch takes the page
        // declared before it.
        QTest::newRow("^CI13: code page 850, and back to UTF-8 within a line")
            << consulta(QStringLiteral("(1, 'Peça'::varchar)"), QStringLiteral("origem, nome"))
            << QStringLiteral("1|C|^CI13||5;1|V|NOME||4;1|C|^CI28||5;1|V|NOME||4")
            << QByteArray("^CI13Pe\x87"
                          "a^CI28Pe\xC3\xA7"
                          "a\r\n");
    }
    void fieldLayout()
    {
        QFETCH(QString, sql);
        QFETCH(QString, campos);
        QFETCH(QByteArray, esperado);
        layoutCampos(901, sql, campos);
        PrinterPorts portas;
        auto j = job(portas, 901);
        // Makes the job write data_utilizacao in the layout's row, which the last check reads;
        // job() doesn't turn this on.
        j->ExecLayoutImpressaoDataUtilizacao = true;
        // After the badge the third argument marks the last label, the fifth limits the job to one
        // port and the sixth is the half. No progress object is needed; a null pointer is
        // accepted.
        j->imprimirEtiquetas(nullptr, QStringLiteral("0110"), false, false, {}, QStringLiteral("A"));
        QCOMPARE(impresso(QStringLiteral("LPT1")), esperado);
        // The statement built from the fields belongs to one run. Left behind, it could mix with
        // the fields of the next layout; fieldLayoutWithMissingColumn checks the same after a
        // failure.
        QVERIFY(j->tempSql().isEmpty());
        QVERIFY(!fixture.plant()
                     .scalar(QStringLiteral(
                         "SELECT data_utilizacao FROM kolma_ven.layout_exp WHERE id_layout_exp = 901"))
                     .isNull());
    }

    // The statement the fields build: constants start their line with a CR, aliases per
    // register, columns as quoted identifiers, numbers through the plant's TO_CHAR with NLS.
    void fieldLayoutStatement()
    {
        // The columns stand in for those of a data query. CODIGO is an Int64, a type the fields
        // don't support, so its field has to leave the statement untouched.
        const QList<FieldInfo> colunas{FieldInfo{QStringLiteral("NOME"), FieldType::String},
                                       FieldInfo{QStringLiteral("PESO"), FieldType::Float},
                                       FieldInfo{QStringLiteral("DATA"), FieldType::DateTime},
                                       FieldInfo{QStringLiteral("CODIGO"), FieldType::Int64}};
        // One text is passed through the calls and grows with each field, so the order of the list
        // is the order on the label. The first call finds it empty and opens it with SELECT.
        QString sql;
        for (const LayoutCampos::Campo& c :
             {LayoutCampos::Campo{QStringLiteral("C"), QStringLiteral("O'K"), {}, 4, 1},
              LayoutCampos::Campo{QStringLiteral("V"), QStringLiteral("NOME"), {}, 5, 1},
              LayoutCampos::Campo{QStringLiteral("V"), QStringLiteral("CODIGO"), {}, 5, 1},
              LayoutCampos::Campo{QStringLiteral("V"), QStringLiteral("PESO"), QStringLiteral("FM990D0"), 6,
                                  2},
              LayoutCampos::Campo{QStringLiteral("C"), QStringLiteral("^FS"), {}, 3, 2},
              LayoutCampos::Campo{QStringLiteral("V"), QStringLiteral("DATA"), QStringLiteral("DD/MM/YYYY"),
                                  10, 3}})
            LayoutCampos::MontarCampoEtiqueta(c, colunas, sql);
        // The quote in O'K is doubled, so it stays inside its literal. PESO gets TRIM and the NLS
        // setting with comma before point, DATA only its model. The CR stands before the ^FS
        // constant but not before O'K, which opens the statement. X1, X2 and X3 are the register
        // numbers.
        QCOMPARE(sql,
                 QStringLiteral(
                     "SELECT RPAD('O''K', 4) AS X1, RPAD(\"nome\", 5) AS X1"
                     ", RPAD(TRIM(TO_CHAR(\"peso\", 'FM990D0', 'NLS_NUMERIC_CHARACTERS='',.''')), 6) AS X2"
                     "\r, RPAD('^FS', 3) AS X2, RPAD(TO_CHAR(\"data\" , 'DD/MM/YYYY'), 10) AS X3"));
        // When no field gave any text the wrapped query still returns one NULL per data row, which
        // is where the empty lines for unsupported types come from. The line break before the
        // parenthesis keeps a data query that ends in a "--" comment from swallowing it.
        QCOMPARE(LayoutCampos::completar({}, QStringLiteral("SELECT 1")),
                 QStringLiteral("SELECT NULL LINHA FROM (SELECT 1\n) ETQ"));
    }

    void fieldLayoutWithMissingColumn()
    {
        // The query has origem and nome, so the field NADA matches neither column.
        layoutCampos(902, consulta(QStringLiteral("(1, 'X'::varchar)"), QStringLiteral("origem, nome")),
                     QStringLiteral("1|V|NADA||3"));
        PrinterPorts portas;
        auto j = job(portas, 902);
        // The name is checked while the statement is being built, before the port gets any byte.
        // The message has to name the field, and both the half-built statement and the output have
        // to be empty afterwards.
        QCOMPARE(erroDe([&] { j->imprimirEtiquetas(nullptr, QStringLiteral("0110"), false, false, {}, {}); }),
                 QStringLiteral("Atenção erro ao formatar etiqueta Campo 'NADA' não encontrado."));
        QVERIFY(j->tempSql().isEmpty());
        QCOMPARE(impresso(QStringLiteral("LPT1")), QByteArray());
    }

    // --- Template layouts -----------------------------------------------------------------------

    void templateLayout_data()
    {
        // The rows differ in the two templates and in the station's resolution code; the query in
        // templateLayout is the same for all of them. erro is empty where the job has to end
        // without an exception.
        QTest::addColumn<QVariant>("t203");
        QTest::addColumn<QVariant>("t300");
        QTest::addColumn<QVariant>("resolucao");
        QTest::addColumn<QByteArray>("esperado");
        QTest::addColumn<QString>("erro");

        // The upper-case <<CRACHA>> makes the column a placeholder, and then <<Cracha>> is
        // replaced as well. The value 12.5 is written with a decimal comma.
        QTest::newRow("exact-case placeholder: replaced in any case")
            << QVariant(QStringLiteral("^XA<<CRACHA>>|<<Cracha>>|<<VALOR>>^XZ")) << QVariant()
            << QVariant(QStringLiteral("1")) << QByteArray("^XA0110|0110|12,5^XZ\r\n") << QString();
        // Without one spelling in upper case the search finds no placeholder, and the text goes to
        // the printer as it stands.
        QTest::newRow("a name in lower case only is not a placeholder")
            << QVariant(QStringLiteral("^XA<<cracha>>^XZ")) << QVariant() << QVariant(QStringLiteral("1"))
            << QByteArray("^XA<<cracha>>^XZ\r\n") << QString();
        // The value in templateLayout has 17 digits: four groups of four, each with the low byte
        // first, give Peça, and the single digit left over is dropped instead of failing the
        // label.
        QTest::newRow("UNICODE placeholder decodes UTF-16LE hex, an odd trailing digit ignored")
            << QVariant(QStringLiteral("^CI28<<UNICODE TEXTO_HEX>>")) << QVariant()
            << QVariant(QStringLiteral("1"))
            << QByteArray("^CI28Pe\xC3\xA7"
                          "a\r\n")
            << QString();
        QTest::newRow("code 2 takes the 300 dpi template")
            << QVariant(QStringLiteral("203 <<CRACHA>>")) << QVariant(QStringLiteral("300 <<CRACHA>>"))
            << QVariant(QStringLiteral("2")) << QByteArray("300 0110\r\n") << QString();
        // Two spaces count as empty. The job must not fall back to the 203 dpi template, which is
        // filled in here, because a label for the other resolution would come out in the wrong
        // size.
        QTest::newRow("code 2 with an empty 300 dpi template")
            << QVariant(QStringLiteral("203 <<CRACHA>>")) << QVariant(QStringLiteral("  "))
            << QVariant(QStringLiteral("2")) << QByteArray()
            << QStringLiteral(
                   "O campo Código ZPL 300 dpi do Layout Etiqueta (903) está vazio. Por favor verifique.");
        // An unset resolution ends quietly. As erro is empty, templateLayout still expects the
        // layout's use to be recorded in this case.
        QTest::newRow("no resolution: no template, nothing sent, no error")
            << QVariant(QStringLiteral("203 <<CRACHA>>")) << QVariant() << QVariant() << QByteArray()
            << QString();
    }
    void templateLayout()
    {
        QFETCH(QVariant, t203);
        QFETCH(QVariant, t300);
        QFETCH(QVariant, resolucao);
        QFETCH(QByteArray, esperado);
        QFETCH(QString, erro);
        // extra computes the four-character badge number inside the parameter subselect, and the
        // replace then adds it to the selected columns; without the second step <<CRACHA>> would
        // have no column to match.
        layoutTemplate(903,
                       consulta(QStringLiteral("(1, 12.5::float8, '50006500E70061003'::varchar)"),
                                QStringLiteral("origem, valor, texto_hex"),
                                QStringLiteral(", substr(CAST(:CRACHA AS text), 1, 4) cracha"))
                           .replace(QStringLiteral("SELECT v.*"), QStringLiteral("SELECT v.*, p.cracha")),
                       t203, t300);
        definirResolucao(resolucao);
        PrinterPorts portas;
        auto j = job(portas, 903);
        j->QtdeEtiqueta = 2; // template layouts print each row once
        ProgressoGravado progresso;
        QCOMPARE(
            erroDe([&] { j->imprimirEtiquetas(&progresso, QStringLiteral("0110"), false, false, {}, {}); }),
            erro);
        QCOMPARE(impresso(QStringLiteral("LPT1")), esperado);
        // The use is recorded once the parameters were reached, whatever the outcome.
        QCOMPARE(fixture.plant()
                     .scalar(QStringLiteral("SELECT data_utilizacao IS NOT NULL FROM kolma_ven.layout_exp "
                                            "WHERE id_layout_exp = 903"))
                     .toBool(),
                 erro.isEmpty());
        // The caption and the gauge have to be hidden after an error too, or the station would go
        // on showing a job that has ended. Both flags start as false, so the checks also hold for
        // a job that never showed them.
        QVERIFY(!progresso.barra);
        QVERIFY(!progresso.legenda);
    }

    // A value never changes the label's commands: in a field's data its "^" and "~" become the
    // field's hexadecimal escapes (a ^FH added when the field has none), among a command's
    // parameters they are left out.
    void templateValuesKeepCommands_data()
    {
        // Each row has a template, the value for its placeholder and the whole label expected; the
        // test checks it once with plain text and once through the hexadecimal form.
        QTest::addColumn<QString>("modelo");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("esperado");
        // Nothing needs escaping, so no ^FH is added. That matters because "_", "\\" and "#" in
        // the value would become escape signs if one were.
        QTest::newRow("a value without commands is placed as it is")
            << QStringLiteral("^XA^FO10,10^FD<<V>>^FS^XZ") << QStringLiteral("Peça 1_2 \\ #")
            << QStringLiteral("^XA^FO10,10^FDPeça 1_2 \\ #^FS^XZ");
        // ^ becomes _5E and ~ becomes _7E, their ASCII codes after the indicator. The ^FH_ goes
        // directly before ^FD, so it applies to this field, and the value's own ^FS can no longer
        // end it.
        QTest::newRow("field without ^FH: one is added")
            << QStringLiteral("^XA^FO10,10^A0N,30,30^FD<<V>>^FS^XZ") << QStringLiteral("A^FS^XZ~JA")
            << QStringLiteral("^XA^FO10,10^A0N,30,30^FH_^FDA_5EFS_5EXZ_7EJA^FS^XZ");
        // The template's text already holds "_1". With "_" as the indicator the printer would take
        // that for an escape, so the next candidate, a backslash, is used.
        QTest::newRow("field data holding the indicator: another one")
            << QStringLiteral("^XA^FDLOTE_1 <<V>>^FS") << QStringLiteral("x~y")
            << QStringLiteral("^XA^FH\\^FDLOTE_1 x\\7Ey^FS");
        // A ^FH without a parameter means "_". The underscore in the value is data and becomes
        // _5F, while the _41 written in the template is an escape by intention and stays.
        QTest::newRow("field with ^FH: its indicator is escaped too")
            << QStringLiteral("^XA^FH^FD<<V>> _41^FS^XZ") << QStringLiteral("50_%^")
            << QStringLiteral("^XA^FH^FD50_5F%_5E _41^FS^XZ");
        // The indicator here is "#", so the value's own # turns into #23: "#1^" gives "#23", "1"
        // and "#5E".
        QTest::newRow("field with its own indicator")
            << QStringLiteral("^XA^FO1,1^FH#^FD<<V>>^FS") << QStringLiteral("#1^")
            << QStringLiteral("^XA^FO1,1^FH#^FD#231#5E^FS");
        // Two placeholders share one field, so a single ^FH_ has to serve both; a second one would
        // be wrong. The lower-case <<v>> is replaced because <<V>> is there too.
        QTest::newRow("twice in one field") << QStringLiteral("^XA^FD<<V>>/<<v>>^FS") << QStringLiteral("^")
                                            << QStringLiteral("^XA^FH_^FD_5E/_5E^FS");
        // The parameters of ^PQ have no escape form. Just the two signs go and the letters after
        // them stay: "2^XZ~JA" leaves "2XZJA".
        QTest::newRow("among a command's parameters")
            << QStringLiteral("^XA^PQ<<V>>^XZ") << QStringLiteral("2^XZ~JA")
            << QStringLiteral("^XA^PQ2XZJA^XZ");
    }
    void templateValuesKeepCommands()
    {
        QFETCH(QString, modelo);
        QFETCH(QString, valor);
        QFETCH(QString, esperado);
        // V carries the plain value and H its hexadecimal form; each comparison sets one of them
        // and leaves the other null.
        const QList<FieldInfo> colunas{FieldInfo{QStringLiteral("V"), FieldType::String},
                                       FieldInfo{QStringLiteral("H"), FieldType::String}};
        QCOMPARE(LayoutTemplate::textoEtiqueta(modelo, colunas, {valor, QVariant()}), esperado);
        // The same through "<<UNICODE ...>>": the decoded text is placed the same way.
        QString hex;
        // Builds what the placeholder decodes: four digits for each UTF-16 unit, low byte first,
        // so ç (U+00E7) gives "e700". The digits are lower case here and upper case in
        // templateLayout, so both have to be accepted.
        for (const QChar c : valor)
            hex += QStringLiteral("%1%2")
                       .arg(c.unicode() & 0xFF, 2, 16, QLatin1Char('0'))
                       .arg(c.unicode() >> 8, 2, 16, QLatin1Char('0'));
        // Both spellings are changed to the same exact-case placeholder, so the row with <<V>> and
        // <<v>> in one field still has two places to fill.
        QString comUnicode = modelo;
        comUnicode.replace(QStringLiteral("<<V>>"), QStringLiteral("<<UNICODE H>>"))
            .replace(QStringLiteral("<<v>>"), QStringLiteral("<<UNICODE H>>"));
        QCOMPARE(LayoutTemplate::textoEtiqueta(comUnicode, colunas, {QVariant(), hex}), esperado);
    }

    void templateLayoutMessages()
    {
        // Three failures in the order the printing meets them: the layout is not there, its SQL is
        // blank, its SQL has a parameter the printing doesn't know. Each step changes layout 904
        // just enough to reach the next check.
        PrinterPorts portas;
        auto j = job(portas, 904);
        QCOMPARE(erroDe([&] { j->ImprimirEtiquetaTemplate(nullptr, {}, QStringLiteral("LPT1"), {}, 904); }),
                 QStringLiteral("Layout Etiqueta (904) não localizado. Por favor verifique."));
        layoutTemplate(904, QStringLiteral(" "), QStringLiteral("X"));
        QCOMPARE(
            erroDe([&] {
                // The statement passed here doesn't stand in for the layout's own: a layout whose
                // SQL is a single space is still refused.
                j->ImprimirEtiquetaTemplate(nullptr, {}, QStringLiteral("LPT1"), QStringLiteral("SELECT 1"),
                                            904);
            }),
            QStringLiteral("O campo Comando SQL do Layout Etiqueta (904) está vazio. Por favor verifique."));
        // The SQL is no longer blank, but :LOTE is not a parameter the printing fills. The job has
        // to name it and stop, not run the query with an unbound value.
        fixture.plant().exec(
            QStringLiteral("UPDATE kolma_ven.layout_exp SET sql = 'SELECT 1 AS origem WHERE :LOTE = 1' "
                           "WHERE id_layout_exp = 904"));
        QCOMPARE(erroDe([&] { j->ImprimirEtiquetaTemplate(nullptr, {}, QStringLiteral("LPT1"), {}, 904); }),
                 QStringLiteral(
                     "Parâmetro (LOTE) informado no SQL do Layout de Etiqueta (904) não previsto na Rotina "
                     "de Impressão"));
    }

    // --- The printing plan and the layout check --------------------------------------------------

    void printingPlan_data()
    {
        // Pieces are numbered 1 for T, 2 for PA and 3 for D, in the order of the values. {1, 1, 1,
        // 0, 0, 0, 1, 2} therefore reads: simultaneous, pieces 1 and 2 on printer 1, piece 3 on
        // printer 2, two copies.
        QTest::addColumn<QVariantList>("valores"); // simultaneous, P1 T/PA/D, P2 T/PA/D, copies
        QTest::addColumn<QString>("porta2");
        QTest::addColumn<QString>("pecas1");
        QTest::addColumn<QString>("pecas2");
        QTest::addColumn<bool>("simultanea");
        QTest::addColumn<int>("copias");
        QTest::newRow("simultaneous with printer 2")
            << QVariantList{1, 1, 1, 0, 0, 0, 1, 2} << QStringLiteral("LPT2") << QStringLiteral("1,2")
            << QStringLiteral("3") << true << 2;
        // The values are those of the row before; only the second port is missing. Piece 3 would
        // never be printed if printer 1 kept its own list, so the plan drops the simultaneous mode
        // and gives it all three.
        QTest::newRow("simultaneous without printer 2: printer 1 prints every piece")
            << QVariantList{1, 1, 1, 0, 0, 0, 1, 2} << QString() << QStringLiteral("1,2,3") << QString()
            << false << 2;
        // With the mode off the flags of both printers are ignored: printer 1 gets the three
        // pieces although its own flags are 0.
        QTest::newRow("not simultaneous") << QVariantList{0, 0, 0, 0, 1, 1, 1, 1} << QStringLiteral("LPT2")
                                          << QStringLiteral("1,2,3") << QString() << false << 1;
        // An empty list is a valid plan for printer 1 and is not widened to all pieces, because
        // printer 2 covers them.
        QTest::newRow("printer 1 pieces all 0")
            << QVariantList{1, 0, 0, 0, 1, 1, 1, 1} << QStringLiteral("LPT2") << QString()
            << QStringLiteral("1,2,3") << true << 1;
        // The 5 counts as set: a flag is on when it is not 0, not just when it is 1.
        QTest::newRow("only ponta de agulha")
            << QVariantList{1, 0, 5, 0, 0, 0, 0, 1} << QStringLiteral("LPT2") << QStringLiteral("2")
            << QString() << true << 1;
        QTest::newRow("null copies: one") << QVariantList{0, 0, 0, 0, 0, 0, 0, QVariant()} << QString()
                                          << QStringLiteral("1,2,3") << QString() << false << 1;
    }
    void printingPlan()
    {
        QFETCH(QVariantList, valores);
        QFETCH(QString, porta2);
        QFETCH(QString, pecas1);
        QFETCH(QString, pecas2);
        QFETCH(bool, simultanea);
        QFETCH(int, copias);
        ParametrosClassificacao p;
        p.definir(QStringLiteral("LAYOUT_ETIQUETA_CLASSIFICACAO"), 7);
        // The order has to match the list of values in printingPlan_data, as the loop pairs the
        // two by index.
        const QStringList colunas{
            QStringLiteral("UTILIZA_ETIQUETAS_SIMULTANEAS"), QStringLiteral("IMPRIMIR_P1_TRASEIRO"),
            QStringLiteral("IMPRIMIR_P1_PONTA_AGULHA"),      QStringLiteral("IMPRIMIR_P1_DIANTEIRO"),
            QStringLiteral("IMPRIMIR_P2_TRASEIRO"),          QStringLiteral("IMPRIMIR_P2_PONTA_AGULHA"),
            QStringLiteral("IMPRIMIR_P2_DIANTEIRO"),         QStringLiteral("QUANTIDADE_ETIQUETAS")};
        for (int i = 0; i < colunas.size(); ++i)
            p.definir(colunas.at(i), valores.at(i));
        ImpressaoEtiquetasEstacao etiquetas(conexao());
        const QDate dia(2026, 5, 6);
        etiquetas.ConfigurarImpressaoEtiquetas(p, dia, QStringLiteral("LPT1"), porta2);
        // The job object is available once the plan was configured. Elsewhere the pointer can be
        // null, as portChangeRebuildsThePlan shows after the station closes.
        TImprimeEtqClass& j = *etiquetas.vImpressaoEtq();
        QCOMPARE(j.IDLayout, 7);
        QCOMPARE(j.DataAbate, dia);
        QCOMPARE(j.QtdeEtiqueta, copias);
        QCOMPARE(j.ImpressaoSimultanea, simultanea);
        QCOMPARE(j.Config.at(0).Porta, QStringLiteral("LPT1"));
        QCOMPARE(j.Config.at(1).Porta, porta2);
        QCOMPARE(j.Config.at(0).Pecas, pecas1);
        QCOMPARE(j.Config.at(1).Pecas, pecas2);
        // The station's plan turns both switches on, so a save records the layout's use and
        // registers the printing; the bare job() of these tests leaves them to the test.
        QVERIFY(j.ExecLayoutImpressaoDataUtilizacao);
        QVERIFY(j.ExecRegistraImpressao);
    }

    void layoutCheck_data()
    {
        // fonte is the font size passed along with the message; 0 in the last row means that
        // nothing was shown, as tamanho starts from 0.
        QTest::addColumn<QVariant>("layout");
        QTest::addColumn<QVariant>("ativo");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<int>("fonte");
        QTest::newRow("no layout") << QVariant() << QVariant()
                                   << QStringLiteral(
                                          "É necessário informar o layout e quantidade de etiquetas\r a ser "
                                          "impressa no programa \"Parâmetros Compra de Gado\" !")
                                   << 18;
        QTest::newRow("inactive layout")
            << QVariant(3) << QVariant(0)
            << QStringLiteral(
                   "O Layout (3) parametrizado nos Parâmetros de Compra Gado, encontra-se \"Inativo\"!")
            << 10;
        QTest::newRow("active layout") << QVariant(5) << QVariant(1) << QString() << 0;
    }
    void layoutCheck()
    {
        QFETCH(QVariant, layout);
        QFETCH(QVariant, ativo);
        QFETCH(QString, mensagem);
        QFETCH(int, fonte);
        ParametrosClassificacao p;
        p.definir(QStringLiteral("LAYOUT_ETIQUETA_CLASSIFICACAO"), layout);
        p.definir(QStringLiteral("LAYOUT_ATIVO"), ativo);
        ImpressaoEtiquetasEstacao etiquetas(conexao());
        QStringList vistas;
        int tamanho = 0;
        // Takes the place of the dialog, so the check runs without a window and the test sees the
        // text and size it asked for.
        etiquetas.mostrarMensagem = [&](const QString& texto, int t) {
            vistas << texto;
            tamanho = t;
        };
        bool abortou = false;
        // The check shows its message itself and then throws a SilentAbort, so whoever catches it
        // has nothing more to show. An abort without a message, or a message without an abort,
        // fails the comparisons below.
        try {
            etiquetas.ValidarLayoutEtiqueta(p);
        } catch (const SilentAbort&) {
            abortou = true;
        }
        QCOMPARE(abortou, !mensagem.isEmpty());
        QCOMPARE(vistas, mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
        QCOMPARE(tamanho, fonte);
    }

    // --- The job -----------------------------------------------------------------------------

    // Copies are passes over all rows; the gauge's maximum is the copies, advanced per row.
    void jobCopies()
    {
        // Two rows and three copies: each pass advances the gauge twice, so it ends at 6 while the
        // maximum stays 3.
        layoutCampos(905,
                     consulta(QStringLiteral("(1, 'R1'::varchar), (1, 'R2'::varchar)"),
                              QStringLiteral("origem, nome")),
                     QStringLiteral("1|V|NOME||2"));
        PrinterPorts portas;
        auto j = job(portas, 905);
        j->QtdeEtiqueta = 3;
        ProgressoGravado progresso;
        j->imprimirEtiquetas(&progresso, QStringLiteral("0110"), false, false, {}, {});
        QCOMPARE(impresso(QStringLiteral("LPT1")), QByteArray("R1\r\nR2\r\nR1\r\nR2\r\nR1\r\nR2\r\n"));
        QCOMPARE(progresso.maximo, 3);
        QCOMPARE(progresso.avancos, 6);
        QVERIFY(!progresso.barra && !progresso.legenda);
        // The last label: one copy.
        QFile::remove(arquivo(QStringLiteral("LPT1")));
        // The third argument marks the last label and wins over QtdeEtiqueta, which is still 3.
        // The file was removed just above, so the comparison sees the bytes of this run alone.
        j->imprimirEtiquetas(&progresso, QStringLiteral("0110"), true, false, {}, {});
        QCOMPARE(impresso(QStringLiteral("LPT1")), QByteArray("R1\r\nR2\r\n"));
    }

    // Which printers print, with which pieces, and the half bound only where the query has it.
    void jobPrinters_data()
    {
        // porta limits the job to the printer with that port, and empty means both. comBanda tells
        // whether the data query has the parameter :BANDA.
        QTest::addColumn<QString>("pecas1");
        QTest::addColumn<QString>("pecas2");
        QTest::addColumn<QString>("porta");
        QTest::addColumn<QString>("banda");
        QTest::addColumn<bool>("comBanda");
        QTest::addColumn<QByteArray>("lpt1");
        QTest::addColumn<QByteArray>("lpt2");
        QTest::newRow("both printers, their pieces in query order")
            << QStringLiteral("1,2") << QStringLiteral("3") << QString() << QStringLiteral("A") << true
            << QByteArray("1A\r\n2A\r\n") << QByteArray("3A\r\n");
        QTest::newRow("port of printer 2 given: printer 1 skipped")
            << QStringLiteral("1,2") << QStringLiteral("3") << QStringLiteral("LPT2") << QStringLiteral("B")
            << true << QByteArray() << QByteArray("3B\r\n");
        // The job finds no printer to use and this is not an error. The record is still marked as
        // printed, which jobPrinters checks for each row.
        QTest::newRow("a port no printer has: nothing printed, still registered")
            << QStringLiteral("1,2") << QStringLiteral("3") << QStringLiteral("LPT3") << QStringLiteral("A")
            << true << QByteArray() << QByteArray();
        QTest::newRow("both pieces empty: nothing printed, still registered")
            << QString() << QString() << QString() << QStringLiteral("A") << true << QByteArray()
            << QByteArray();
        // A blank half stands for both. The field for it has size 2, so AB is printed in full
        // after the piece number.
        QTest::newRow("a half of spaces binds AB")
            << QStringLiteral("1") << QString() << QString() << QStringLiteral("  ") << true
            << QByteArray("1AB\r\n") << QByteArray();
        // The query puts "-" where the half would be. The job is still given half A and must not
        // try to bind it to a statement that lacks the parameter.
        QTest::newRow("a query without :BANDA")
            << QStringLiteral("3") << QString() << QString() << QStringLiteral("A") << false
            << QByteArray("3-\r\n") << QByteArray();
    }
    void jobPrinters()
    {
        QFETCH(QString, pecas1);
        QFETCH(QString, pecas2);
        QFETCH(QString, porta);
        QFETCH(QString, banda);
        QFETCH(bool, comBanda);
        QFETCH(QByteArray, lpt1);
        QFETCH(QByteArray, lpt2);
        // The rows come as 3, 1, 2, so a job that sorted them or ignored the filter would show in
        // the output. The replace adds the piece as text and the half to the selected columns, for
        // the fields O and B.
        layoutCampos(
            906,
            consulta(QStringLiteral("(3), (1), (2)"), QStringLiteral("origem"),
                     comBanda ? QStringLiteral(", CAST(:BANDA AS text) b") : QStringLiteral(", '-' b"))
                .replace(QStringLiteral("SELECT v.*"),
                         QStringLiteral("SELECT v.*, v.origem::varchar AS o, p.b")),
            QStringLiteral("1|V|O||1;1|V|B||2"));
        // Cleared first, so that the 1 found at the end can only come from this job.
        fixture.plant().exec(QStringLiteral(
            "UPDATE kolma_pec.registro_abate SET imprimiu = NULL WHERE id_registro_abate = 10"));
        PrinterPorts portas;
        auto j = job(portas, 906);
        j->ExecRegistraImpressao = true;
        j->Config[0].Pecas = pecas1;
        // The second printer is set up in full, since job() fills in just the first. An empty
        // pecas2 leaves it with a port but no piece to print.
        j->Config[1] = TLayoutEtq{0, QStringLiteral("LPT2"), pecas2, false, false, false};
        j->imprimirEtiquetas(nullptr, QStringLiteral("0110"), false, false, porta, banda);
        // Rows in the order the data query gives them (3, 1, 2), filtered per printer.
        QCOMPARE(impresso(QStringLiteral("LPT1")), lpt1);
        QCOMPARE(impresso(QStringLiteral("LPT2")), lpt2);
        QCOMPARE(registro10(QStringLiteral("imprimiu")), QStringLiteral("1"));
    }

    // First printing and second copy, matched by the badge's first four characters.
    void registration_data()
    {
        // The expected text has two shapes. Four values, as in "1|f|f|t", ask that the second-copy
        // columns are null and the origin was copied; five, as in "1|1|t|t|f", ask for the copy's
        // mark, its user and date, and an origin left null.
        QTest::addColumn<QVariant>("imprimiu");
        QTest::addColumn<bool>("segundaVia");
        QTest::addColumn<QString>("esperado"); // imprimiu|segunda_via|usuario set|data set|procedencia copied
        QTest::newRow("first printing") << QVariant() << false << QStringLiteral("1|f|f|t");
        QTest::newRow("second copy of a printed record")
            << QVariant(1) << true << QStringLiteral("1|1|t|t|f");
        // The request for a second copy is overruled by the record: imprimiu is null, so the
        // result is the same as in the first row.
        QTest::newRow("second copy of a record never printed counts as its first printing")
            << QVariant() << true << QStringLiteral("1|f|f|t");
    }
    void registration()
    {
        QFETCH(QVariant, imprimiu);
        QFETCH(bool, segundaVia);
        QFETCH(QString, esperado);
        // procedencia_impressao starts null and procedencia_final is 2, so it can be seen whether
        // the registration copied one to the other. The cast lets the null of two rows pass as a
        // smallint.
        fixture.plant().exec(
            QStringLiteral(
                "UPDATE kolma_pec.registro_abate SET imprimiu = CAST(:i AS smallint), "
                "procedencia_impressao = NULL, procedencia_final = 2 WHERE id_registro_abate = 10"),
            {{QStringLiteral("i"), imprimiu}});
        // A single hash over the other rows shows any change in them. The ORDER BY is needed,
        // because without it the same rows could be joined in another order and give another hash.
        const QString outros = QStringLiteral(
            "SELECT md5(string_agg(r::text, '|' ORDER BY id_registro_abate)) FROM kolma_pec.registro_abate r "
            "WHERE id_registro_abate <> 10");
        const QVariant antes = fixture.plant().scalar(outros);
        PrinterPorts portas;
        // Layout 0 is never looked up: only the registration runs here, no printing.
        auto j = job(portas, 0);
        // The text after the fourth character is there to be ignored: "0110/10" has to find the
        // record of badge 0110.
        j->RegistrarImpressaoEtiqueta(QStringLiteral("0110/10"), segundaVia, 1, QDate::currentDate());
        // The number of bars in the expected text picks the query: four bars mean five columns,
        // the form for a second copy, which also compares the user with the plant's operator.
        const QString colunas =
            esperado.count(QLatin1Char('|')) == 4
                ? QStringLiteral(
                      "imprimiu, segunda_via, usuario_segunda_via = '%1', data_imp_segunda_via IS NOT NULL, "
                      "procedencia_impressao IS NOT NULL")
                      .arg(fixture.plant().operatorUser())
                : QStringLiteral("imprimiu, segunda_via IS NOT NULL, usuario_segunda_via IS NOT NULL, "
                                 "procedencia_impressao = procedencia_final");
        QCOMPARE(registro10(colunas), esperado);
        // Other days, companies and badges are left alone.
        QCOMPARE(fixture.plant().scalar(outros), antes);
    }

    // --- Ports that fail ---------------------------------------------------------------------

    // Each failure of a template label's port has its own message, and a port that does not
    // answer fails within its time instead of holding the station.
    void portFailures_data()
    {
        // The words in braces are replaced in portFailures, where the port number or path is
        // known. The messages fall into four steps: finding the device, opening it, sending and
        // closing.
        QTest::addColumn<QString>("dispositivo"); // device of LPT1; {temp}: the test's folder
        QTest::addColumn<int>("falhaSimulada");   // -1: real port; else the step of a fake one
        QTest::addColumn<QString>("mensagem");
        const QString abrir = QStringLiteral("Problemas ao abrir a porta LPT1 da impressora !");
        QTest::newRow("no device for the name")
            << QString() << -1
            << QStringLiteral("Problemas ao abrir conexão com a porta LPT1 da impressora !");
        QTest::newRow("malformed network address")
            << QStringLiteral("tcp://impressora") << -1
            << QStringLiteral("Problemas ao abrir conexão com a porta LPT1 da impressora !");
        QTest::newRow("device in a folder that does not exist")
            << QStringLiteral("{temp}/nada/lp0") << -1 << abrir;
        QTest::newRow("missing device is never created")
            << QStringLiteral("/dev/kolma-sem-impressora") << -1 << abrir;
        // The port belonged to a server that has just been closed, so the connection is refused at
        // once instead of timing out.
        QTest::newRow("network printer refuses")
            << QStringLiteral("tcp://127.0.0.1:{fechada}") << -1 << abrir;
        QTest::newRow("network printer never completes the connection")
            << QStringLiteral("tcp://127.0.0.1:{lotada}") << -1 << abrir;
        // Opening a FIFO for writing blocks until someone reads from it; the port has to come back
        // with an error instead of waiting.
        QTest::newRow("FIFO without a reader") << QStringLiteral("{fifo}") << -1 << abrir;
        QTest::newRow("device that stops taking bytes")
            << QStringLiteral("{fifo-cheia}") << -1
            << QStringLiteral("Problemas ao enviar dados para a impressora !");
        // A real device can hardly be made to fail while closing, so this step uses the simulated
        // ports. The number is the step itself, and -1 marks the rows with real ports.
        QTest::newRow("close fails") << QString() << int(PrinterPort::Step::Close)
                                     << QStringLiteral("Problemas ao fechar a conexão com a impressora !");
    }
    void portFailures()
    {
        QFETCH(QString, dispositivo);
        QFETCH(int, falhaSimulada);
        QFETCH(QString, mensagem);
        // A label larger than a shrunk pipe.
        layoutTemplate(
            907, consulta(QStringLiteral("(1)"), QStringLiteral("origem")),
            QString(QStringLiteral("^XA") + QString(20000, QLatin1Char('x')) + QStringLiteral("^XZ")));
        definirResolucao(QStringLiteral("1"));

        // Declared outside the branches, so the full queue lasts until the job has tried to
        // connect; inside the branch it would be closed before.
        std::unique_ptr<ServidorLotado> lotado;
        int leitor = -1;
        const QString fifo = fixture.filePath(QStringLiteral("impressora.fifo"));
        // mkfifo() fails when the path exists, and an earlier row may have left its FIFO there.
        QFile::remove(fifo);
        // The server lives just inside this block. Its port number is taken while it listens and
        // is closed when the block ends, before the job runs.
        if (dispositivo.contains(QLatin1String("{fechada}"))) {
            QTcpServer s;
            QVERIFY(s.listen(QHostAddress::LocalHost));
            dispositivo.replace(QStringLiteral("{fechada}"), QString::number(s.serverPort()));
        } else if (dispositivo.contains(QLatin1String("{lotada}"))) {
            lotado = std::make_unique<ServidorLotado>();
            dispositivo.replace(QStringLiteral("{lotada}"), QString::number(lotado->porta));
        } else if (dispositivo.startsWith(QLatin1String("{fifo"))) {
            QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
            if (dispositivo == QLatin1String("{fifo-cheia}")) {
                // O_NONBLOCK lets the read end open before there is a writer; without it the test
                // would wait here for ever. Nothing reads from it, and the pipe is cut to 4096
                // bytes, so a label of some 20,000 characters fills it and the write stalls. The
                // default capacity could take the whole label.
                leitor = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
                QVERIFY(leitor >= 0);
                ::fcntl(leitor, F_SETPIPE_SZ, 4096);
            }
            dispositivo = fifo;
        }
        dispositivo.replace(QStringLiteral("{temp}"), fixture.folder());
        // Written once the device has its final form and before the PrinterPorts below are
        // created.
        mapearPortas({{QStringLiteral("LPT1"), dispositivo}});

        // 400 ms for each of the three steps, so a port that hangs in all of them would still end
        // after about 1.2 s, well within the limit of 3 s checked below.
        PrinterPorts reais(PrinterPort::Timeouts{400, 400, 400});
        FakePrinterPorts simuladas;
        if (falhaSimulada >= 0)
            simuladas.failAt(QStringLiteral("LPT1"), PrinterPort::Step(falhaSimulada));
        auto j = job(falhaSimulada >= 0 ? static_cast<PrinterPorts&>(simuladas) : reais, 907);
        // Turned on so that the last check means something: the registration was asked for and the
        // failure kept it from happening.
        j->ExecRegistraImpressao = true;
        QElapsedTimer relogio;
        relogio.start();
        QCOMPARE(erroDe([&] { j->imprimirEtiquetas(nullptr, QStringLiteral("0110"), false, false, {}, {}); }),
                 mensagem);
        QVERIFY2(relogio.elapsed() < 3000, qPrintable(QString::number(relogio.elapsed())));
        // The reader is closed after the job. Closed earlier, the write would fail at once as a
        // broken pipe and the timeout would not be tried.
        if (leitor >= 0)
            ::close(leitor);
        // Opening a missing device as an ordinary file would create it and report success, with
        // the label lost in a file nobody reads.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/dev/kolma-sem-impressora")));
        // A failed job registers nothing.
        QCOMPARE(registro10(QStringLiteral("coalesce(imprimiu, 0)")), QStringLiteral("0"));
    }

    // Field layouts report the port's input/output error.
    void fieldLayoutPortError()
    {
        layoutCampos(908, consulta(QStringLiteral("(1, 'X'::varchar)"), QStringLiteral("origem, nome")),
                     QStringLiteral("1|V|NOME||1"));
        // The folder "nada" doesn't exist. Unlike template layouts, whose messages name the
        // failing step, field layouts give one message with the reason after the port's name.
        mapearPortas({{QStringLiteral("LPT1"), fixture.filePath(QStringLiteral("nada/lp0"))}});
        PrinterPorts portas;
        auto j = job(portas, 908);
        QCOMPARE(
            erroDe([&] { j->imprimirEtiquetas(nullptr, QStringLiteral("0110"), false, false, {}, {}); }),
            QStringLiteral(
                "Erro de entrada/saída na porta LPT1 da impressora: dispositivo inexistente ou desligado."));
        // LPT4 is in no settings here. The message has to tell a name without a device from a
        // device that doesn't answer, as in the case before.
        j->Config[0].Porta = QStringLiteral("LPT4");
        QCOMPARE(erroDe([&] { j->imprimirEtiquetas(nullptr, QStringLiteral("0110"), false, false, {}, {}); }),
                 QStringLiteral(
                     "Erro de entrada/saída na porta LPT4 da impressora: a porta LPT4 não está configurada "
                     "nesta estação."));
    }

    // A network printer gets the label as UTF-8 with CR LF; a path given as the port name is
    // refused (only the installation settings name paths), and nothing is written there.
    void networkAndPathPorts()
    {
        layoutTemplate(909, consulta(QStringLiteral("(1)"), QStringLiteral("origem")),
                       QStringLiteral("^XAç^XZ"));
        definirResolucao(QStringLiteral("1"));
        QTcpServer servidor;
        QVERIFY(servidor.listen(QHostAddress::LocalHost));
        mapearPortas(
            {{QStringLiteral("LPT1"), QStringLiteral("tcp://127.0.0.1:%1").arg(servidor.serverPort())}});
        PrinterPorts portas;
        auto j = job(portas, 909);
        // Printer 2 takes piece 1 as well, so the same row goes to both. Its port is an existing
        // kind of path that would be writable, which shows that it is refused as a name and not
        // for failing to open.
        j->Config[1] =
            TLayoutEtq{0, arquivo(QStringLiteral("LPT2")), QStringLiteral("1"), false, false, false};
        const QString caminho = arquivo(QStringLiteral("LPT2"));
        // The error comes from printer 2, after printer 1 was served; that is why the label can
        // still be read from the socket below.
        QCOMPARE(erroDe([&] { j->imprimirEtiquetas(nullptr, QStringLiteral("0110"), false, false, {}, {}); }),
                 QStringLiteral("Problemas ao abrir conexão com a porta ") + caminho +
                     QStringLiteral(" da impressora ! ") + PrinterPorts::textoNomeDesconhecido(caminho));
        // The job has already ended. The kernel completed its connection and kept the bytes, so
        // accepting it this late loses nothing.
        QVERIFY(servidor.waitForNewConnection(2000));
        QTcpSocket* recebido = servidor.nextPendingConnection();
        QByteArray dados;
        // TCP may deliver the label in pieces, so they are gathered until the ten bytes are there:
        // ^XA, two for ç, ^XZ, CR and LF.
        QVERIFY(QTest::qWaitFor([&] {
            recebido->waitForReadyRead(50);
            dados += recebido->readAll();
            return dados.size() >= 10;
        }));
        QCOMPARE(dados, QByteArray("^XA\xC3\xA7^XZ\r\n"));
        QVERIFY(!QFile::exists(caminho));
    }

    // The demo's field layout for company 2: one label per half and cut, 8 lines each, numbers
    // with decimal comma.
    void demoFieldLayout()
    {
        // The change of company outlasts this test; init() sets 1 again for the next one.
        fixture.library().SetEmpresa(2);
        // The same text ends the INSERT as its FROM and WHERE and, from " WHERE" on, the UPDATE
        // below. Both statements thus select the same records.
        const QString carcaca = QStringLiteral(
            " FROM kolma_pec.registro_abate WHERE codigo_empresa = 2 AND data_abate = CURRENT_DATE AND "
            "substr(cracha, 1, 4) = '0101'");
        fixture.plant().exec(
            QStringLiteral("INSERT INTO kolma_pec.carcaca_pesagem (id_carcaca_pesagem, id_lote_abate, "
                           "codigo_empresa, data_abate, peso1, peso2) SELECT 9901, id_lote_abate, 2, "
                           "CURRENT_DATE, 1234.5, 100") +
            carcaca);
        // The weighing has to exist before the records point to it, so the INSERT comes first.
        fixture.plant().exec(QStringLiteral("UPDATE kolma_pec.registro_abate SET id_carcaca_pesagem = 9901") +
                             carcaca.mid(carcaca.indexOf(QLatin1String(" WHERE"))));
        PrinterPorts portas;
        auto j = job(portas, 6);
        // Three pieces for two halves give the six labels counted below. No half is passed to the
        // job, so it prints both.
        j->Config[0].Pecas = QStringLiteral("1,2,3");
        j->imprimirEtiquetas(nullptr, QStringLiteral("0101"), false, false, {}, {});
        const QStringList linhas =
            QString::fromLatin1(impresso(QStringLiteral("LPT1"))).split(QStringLiteral("\r\n"));
        QCOMPARE(linhas.count(QStringLiteral("^XA^CI27")), 6);
        QCOMPARE(linhas.count(QStringLiteral("^XZ")), 6);
        QCOMPARE(linhas.at(1), QStringLiteral("^FO30,30^A0N,44,44^FDTRASEIRO") +
                                   QString(8, QLatin1Char(' ')) + QStringLiteral(" - BANDA A^FS"));
        QVERIFY2(linhas.at(2).startsWith(QStringLiteral("^FO30,90^A0N,30,30^FDCRACHA 0101 SEQ ")),
                 qPrintable(linhas.at(2)));
        // The 1234.5 stored above has to appear with group point and decimal comma.
        QVERIFY2(linhas.at(4).contains(QStringLiteral("PESO 1.234,5 kg^FS")), qPrintable(linhas.at(4)));
        QCOMPARE(linhas.at(6), QStringLiteral("^FO30,255^BY2^BCN,90,Y,N,N^FD0101") + fixture.today() +
                                   QStringLiteral("A^FS"));
    }

    // --- The station -------------------------------------------------------------------------

    // A save prints the half's labels on both printers of the plan and registers the printing.
    void saveWritesLabels()
    {
        // The rules are switched off before the station opens, so the save of half A alone is not
        // held back by either of them.
        fixture.plant().exec(QStringLiteral("UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0, "
                                            "utiliza_end_class_final = 0 WHERE codigo_empresa = 1"));
        RecordingSoundPlayer sons;
        ModalWatcher watcher;
        auto form = tela();
        // Pieces 1 and 2 go to printer 1, and so LPT1 has to hold two labels and LPT2 the one for
        // piece 3.
        QCOMPARE(form->etiquetas().vImpressaoEtq()->Config.at(0).Pecas, QStringLiteral("1,2"));
        salvarRegistro10(*form);
        QVERIFY2(watcher.allText().isEmpty(), qPrintable(watcher.allText()));
        QCOMPARE(registro10(QStringLiteral("classificado, imprimiu")), QStringLiteral("1|1"));

        const QString lpt1 = QString::fromUtf8(impresso(QStringLiteral("LPT1")));
        const QString lpt2 = QString::fromUtf8(impresso(QStringLiteral("LPT2")));
        QCOMPARE(lpt1.count(QStringLiteral("^XA")), 2);
        QCOMPARE(lpt2.count(QStringLiteral("^XA")), 1);
        QVERIFY(lpt1.indexOf(QStringLiteral("Peça 1: Traseiro - BANDA A")) <
                lpt1.indexOf(QStringLiteral("Peça 2: Ponta de agulha - BANDA A")));
        // indexOf() gives -1 for a missing text, and -1 would pass the "less than" check above.
        // This line makes sure that the first label is really there.
        QVERIFY(lpt1.indexOf(QStringLiteral("Peça 1: Traseiro")) >= 0);
        QVERIFY(lpt2.contains(QStringLiteral("Peça 3: Dianteiro - BANDA A")));
        // The demo's label as a plant prints it: its length, the establishment and the age band.
        const QString idade = fixture.plant()
                                  .scalar(QStringLiteral("SELECT i.descricao FROM kolma_pec.registro_abate r "
                                                         "JOIN kolma_pec.idade i USING (id_idade) WHERE "
                                                         "r.id_registro_abate = 10"))
                                  .toString();
        // With an empty description the check for the age band would be looking for a label
        // without one.
        QVERIFY(!idade.isEmpty());
        for (const QString& texto : {lpt1, lpt2}) {
            QVERIFY(texto.contains(QStringLiteral("^CI28")));
            QVERIFY(texto.contains(QStringLiteral("^LL609")));
            QVERIFY(texto.contains(QStringLiteral("^FDFRIGORIFICO DEMONSTRACAO LTDA^FS")));
            QVERIFY(texto.contains(QStringLiteral("^FDSIF 4321^FS")));
            QVERIFY(texto.contains(QStringLiteral("^FDIDADE ") + idade + QStringLiteral("^FS")));
            QVERIFY(texto.contains(QStringLiteral("^XGE:LOGO_KOLMA.GRF,1,1^FS")));
            QVERIFY(texto.contains(QStringLiteral("CRACHA 0110")));
            QVERIFY(texto.contains(QStringLiteral("^FD0110") + fixture.today() + QStringLiteral("A^FS")));
            // A placeholder without a matching column stays in the text, so a leftover "<<" shows
            // a template and a query that don't fit together.
            QVERIFY(!texto.contains(QStringLiteral("<<")));
            QVERIFY(texto.endsWith(QStringLiteral("^XZ\r\n")));
        }
        QVERIFY(form->lblEtiquetas->isHidden());
        QVERIFY(form->Gauge1->isHidden());
    }

    // A printer that fails after a save: its message, the classification kept, nothing registered,
    // and the second printer not reached.
    void failingPortAfterSave()
    {
        fixture.plant().exec(QStringLiteral("UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0, "
                                            "utiliza_end_class_final = 0 WHERE codigo_empresa = 1"));
        // Mapped before the station opens. The folder is missing, so the first label of the job
        // already fails.
        mapearPortas({{QStringLiteral("LPT1"), fixture.filePath(QStringLiteral("nada/lp0"))}});
        RecordingSoundPlayer sons;
        ModalWatcher watcher;
        auto form = tela();
        salvarRegistro10(*form);
        QCOMPARE(watcher.count(), 1);
        QCOMPARE(watcher.last().message, QStringLiteral("Problemas ao abrir a porta LPT1 da impressora !"));
        QCOMPARE(watcher.last().fontSize, 12);
        // The classification is stored and stays stored; just the mark for the printing is
        // missing. Undoing the save because of a printer would lose the operator's work.
        QCOMPARE(registro10(QStringLiteral("classificado, coalesce(imprimiu, 0)")), QStringLiteral("1|0"));
        QCOMPARE(impresso(QStringLiteral("LPT2")), QByteArray());
        QVERIFY(form->EditCracha->text().isEmpty()); // the screen was reset for the next badge
    }

    // No layout for the company: the check's message only, nothing else, and the save stands.
    void saveWithoutLayout()
    {
        // Layout 3 is the inactive one, so the check before the printing stops the job, and the
        // station must show nothing beyond that message.
        fixture.plant().exec(QStringLiteral("UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0, "
                                            "utiliza_end_class_final = 0, layout_etiqueta_classificacao = 3 "
                                            "WHERE codigo_empresa = 1"));
        RecordingSoundPlayer sons;
        ModalWatcher watcher;
        auto form = tela();
        salvarRegistro10(*form);
        QCOMPARE(watcher.count(), 1);
        QCOMPARE(watcher.last().message,
                 QStringLiteral(
                     "O Layout (3) parametrizado nos Parâmetros de Compra Gado, encontra-se \"Inativo\"!"));
        QCOMPARE(registro10(QStringLiteral("classificado, coalesce(imprimiu, 0)")), QStringLiteral("1|0"));
        QCOMPARE(impresso(QStringLiteral("LPT1")), QByteArray());
    }

    // The plan follows the port lists.
    void portChangeRebuildsThePlan()
    {
        RecordingSoundPlayer sons;
        ModalWatcher watcher;
        auto form = tela();
        QVERIFY(form->etiquetas().vImpressaoEtq()->ImpressaoSimultanea);
        const int vazio = form->cmbPorta2->findText(QString());
        // setCurrentIndex() doesn't emit activated(), which Qt keeps for choices made by the user.
        // The signal is sent by hand below, or the plan would not be rebuilt.
        form->cmbPorta2->setCurrentIndex(vazio);
        Q_EMIT form->cmbPorta2->activated(vazio);
        QVERIFY(!form->etiquetas().vImpressaoEtq()->ImpressaoSimultanea);
        // Without a second port printer 1 takes over piece 3, the same rule that printingPlan
        // checks on the parameters alone.
        QCOMPARE(form->etiquetas().vImpressaoEtq()->Config.at(0).Pecas, QStringLiteral("1,2,3"));
        form->close();
        // Closing the station drops the job, so code that runs after the close must not use the
        // pointer without checking it.
        QVERIFY(!form->etiquetas().vImpressaoEtq());
    }
};

// The macro creates a QApplication, which the station's widgets need. The include after it brings
// in the meta-object code, necessary because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestLabels)
#include "tst_labels.moc"
