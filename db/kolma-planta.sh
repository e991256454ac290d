#!/bin/sh
# The plant's administration command: what the stations of a company need to start and save, set
# up without writing SQL. Every subcommand runs in one transaction, can be repeated, and refuses a
# database that is not a plant or not at this tree's version.
#
#   kolma-planta [-d BANCO] [-h HOST] [-p PORTA] [-U USUARIO] SUBCOMANDO ...
#
# The server and user come from the options or the libpq environment (PGHOST, PGPORT, PGUSER,
# PGPASSWORD, PGDATABASE); the user owns the plant's objects and may create roles. Values reach
# the server only as psql variables (:'nome'); passwords only from a file or standard input.
set -eu

uso() {
    texto_uso >&2
    exit 2
}

texto_uso() {
    cat <<'EOF'
uso: kolma-planta [-d BANCO] [-h HOST] [-p PORTA] [-U USUARIO] SUBCOMANDO ...

  preparar EMPRESA [--arquivo ARQ] [--CHAVE VALOR]...
        dados da empresa e parâmetros de que as estações precisam; sem valor, os padrões
        (impressos ao fim). Chaves: ver "kolma-planta chaves".
  chaves
        as chaves de "preparar", com seus padrões
  estacao EMPRESA NOME [--copiar-de NOME] [--impressora1 PORTA] [--impressora2 PORTA|-]
          [--resolucao 203|300|600] [--leitor PORTA] [--velocidade N] [--teclado] [--descricao TEXTO]
        cadastra ou altera a estação de trabalho NOME
  sif EMPRESA NUMERO
        o número de inspeção (SIF) da empresa, impresso nas etiquetas
  servico rastreabilidade|classificacao --url URL --usuario EMAIL
          [--senha-arquivo ARQ | --senha-stdin] [--empresa EMPRESA] [--recurso NOME=CAMINHO]...
        endereço e conta do serviço de rastreabilidade (ECOTRACE) ou de classificação automática
  operador LOGIN [--senha-arquivo ARQ | --senha-stdin] [--empresa EMPRESA --nome NOME]
          [--digita-cracha]
        login de banco de um operador, com o papel da estação (KOLMA_USER)
  pendencias EMPRESA [ESTACAO]
        o que falta para uma estação iniciar e gravar; sai com 1 quando falta algo
EOF
}

erro() {
    echo "kolma-planta: $*" >&2
    exit 1
}

# Installed: the plan lives under share/kolma/db; in the source tree, beside this script.
DIR=$(cd "$(dirname "$0")" && pwd)
if [ -f "$DIR/sqitch/sqitch.plan" ]; then
    DADOS=$DIR
else
    DADOS=$(cd "$DIR/../share/kolma/db" 2>/dev/null && pwd) || erro "arquivos da planta não encontrados"
fi
PLANO="$DADOS/sqitch/sqitch.plan"

while [ $# -gt 0 ]; do
    case "$1" in
        -d|--dbname) [ $# -ge 2 ] || uso; PGDATABASE=$2; export PGDATABASE; shift ;;
        -h|--host) [ $# -ge 2 ] || uso; PGHOST=$2; export PGHOST; shift ;;
        -p|--port) [ $# -ge 2 ] || uso; PGPORT=$2; export PGPORT; shift ;;
        -U|--user) [ $# -ge 2 ] || uso; PGUSER=$2; export PGUSER; shift ;;
        --help) texto_uso; exit 0 ;;
        --version) echo "kolma-planta (banco da versão $(tail -n 1 "$PLANO" | cut -d' ' -f1))"; exit 0 ;;
        -*) echo "opção desconhecida: $1" >&2; uso ;;
        *) break ;;
    esac
    shift
done
[ $# -ge 1 ] || uso
SUB=$1
shift

PGOPTIONS="${PGOPTIONS:-} -c client_min_messages=warning"
export PGOPTIONS
psql_() {
    psql -X -q -v ON_ERROR_STOP=1 "$@"
}

numero() {
    case "$2" in
        ''|*[!0-9]*) erro "$1 espera um número: \"$2\"" ;;
    esac
}

# A printer or reader port as the station names it: PRN, TSPRN, LPTn, COMn or a name the
# installation settings map (letters, digits, "_").
porta() {
    case "$2" in
        ''|*[!A-Z0-9_]*) erro "$1: porta inválida \"$2\" (PRN, TSPRN, LPT1, COM1 ou um nome de [ports])" ;;
    esac
    [ ${#2} -le 10 ] || erro "$1: porta com mais de 10 caracteres"
}

# The first line of a file or of standard input, never an argument.
ler_senha() {
    if [ "$1" = "-" ]; then
        IFS= read -r s || true
    else
        [ -r "$1" ] || erro "arquivo de senha ilegível: $1"
        IFS= read -r s <"$1" || true
    fi
    [ -n "${s:-}" ] || erro "senha vazia"
    printf '%s' "$s"
}

# A refused database is left untouched: this command writes only on a plant of its own version.
verificar_planta() {
    exigida=$(awk '!/^%/ && !/^[[:space:]]*$/ && !/^#/ { nome = $1 } END { print nome }' "$PLANO")
    estado=$(psql_ -At -F ' ' -c "SELECT to_regclass('kolma_pec.registro_abate') IS NOT NULL,
                                         to_regprocedure('kolma.versao_banco()') IS NOT NULL") ||
        erro "não foi possível ler o banco \"${PGDATABASE:-}\""
    case "$estado" in
        "f "*) erro "o banco \"${PGDATABASE:-}\" não é um banco de planta (não tem os objetos da planta)" ;;
        "t f") versao=plant_baseline ;;
        *) versao=$(psql_ -At -c "SELECT kolma.versao_banco()") ||
               erro "não foi possível ler a versão do banco" ;;
    esac
    if [ "$versao" != "$exigida" ]; then
        erro "o banco \"${PGDATABASE:-}\" está na versão $versao; este comando é da versão $exigida (atualize com upgrade-plant.sh ou use o kolma-planta da versão do banco)"
    fi
}

# preparar ---------------------------------------------------------------------------------------

# key|table (E company, C plant configuration, P company parameters)|column|default|kind
CHAVES='nome|E|razao_social||texto
fantasia|E|nome_fantasia||texto
cnpj|E|cgc||texto
sif|E|numero_sif||numero
tipo-sequencia|C|tipo_sequencia_abate|E|letra
pais|C|codigo_pais_empresa||texto
log-auditoria|C|ativa_log_auditoria|1|01
fuso|C|fuso_horario||texto
instalacao|C|descricao_instalacao||texto
layout|P|layout_etiqueta_classificacao||numero
etiquetas|P|quantidade_etiquetas|1|numero
identificacao|P|metodo_identifica_animal_abate|E|letra
por-banda|P|utiliza_desclassificacao_banda|1|01
modo|P|modo_classificacao_final|0|numero
senha-digitacao|P|solicita_senha_class_final|1|01
manter-foco|P|manter_foco_class_final|1|01
idade|P|informar_idade_classif_final|0|01
genero-primeiro-ponto|P|informa_genero_primeiro_ponto|1|01
confirmar-genero|P|confirmar_genero_clas_final|0|01
enderecamento|P|utiliza_end_class_final|0|01
ocorrencias|P|utiliza_apontamento_ocorrencia|0|01
valida-banda|P|valida_classif_final_banda|0|01
valida-camara|P|valida_destino_camara|0|01
qualidade-automatica|P|utiliza_class_auto_carcaca|0|numero
simultaneas|P|utiliza_etiquetas_simultaneas|0|01
p1-traseiro|P|imprimir_p1_traseiro|1|01
p1-ponta-agulha|P|imprimir_p1_ponta_agulha|1|01
p1-dianteiro|P|imprimir_p1_dianteiro|1|01
p2-traseiro|P|imprimir_p2_traseiro|0|01
p2-ponta-agulha|P|imprimir_p2_ponta_agulha|0|01
p2-dianteiro|P|imprimir_p2_dianteiro|0|01
desclassificacao-rastreab|P|modo_desclassificacao_rastreab|0|numero
tolerancia-mes|P|tolerancia_mes|0|numero
tolerancia-idade|P|utiliza_tolerancia_descl_idade|0|01
ponto-cronologia|P|ponto_desclass_cronologia|FIN|texto
genero-nao-negociado|P|abate_genero_nao_negociado|0|01'

chaves() {
    echo "chave (coluna) = padrão; numa linha de --arquivo: chave=valor"
    echo "$CHAVES" | while IFS='|' read -r chave tabela coluna padrao tipo; do
        echo "  $chave ($coluna) = ${padrao:-(vazio)}"
    done
}

# Checks a value of a key by its kind; prints the key's line of $CHAVES.
linha_chave() {
    l=$(echo "$CHAVES" | grep "^$1|") || erro "chave desconhecida: $1 (veja kolma-planta chaves)"
    tipo=${l##*|}
    case "$tipo:$2" in
        *:) ;;
        numero:*[!0-9]*) erro "$1 espera um número: \"$2\"" ;;
        01:0|01:1) ;;
        01:*) erro "$1 espera 0 ou 1: \"$2\"" ;;
        letra:?) ;;
        letra:*) erro "$1 espera uma letra: \"$2\"" ;;
    esac
    printf '%s\n' "$l"
}

preparar() {
    [ $# -ge 1 ] || uso
    EMPRESA=$1
    shift
    numero EMPRESA "$EMPRESA"
    dados=$(mktemp)
    trap 'rm -f "$dados"' EXIT
    # "key=value" lines: the file's first, the options after them (the last one wins)
    while [ $# -gt 0 ]; do
        case "$1" in
            --arquivo)
                [ $# -ge 2 ] || uso
                [ -r "$2" ] || erro "arquivo ilegível: $2"
                grep -v '^[[:space:]]*\(#\|$\)' "$2" >>"$dados" || true
                shift ;;
            --*=*) o=${1#--}; printf '%s\n' "$o" >>"$dados" ;;
            --*) [ $# -ge 2 ] || uso; printf '%s=%s\n' "${1#--}" "$2" >>"$dados"; shift ;;
            *) uso ;;
        esac
        shift
    done

    # The statement text is made of the constants above; every value goes as a psql variable.
    set -- -v empresa="$EMPRESA"
    sets_e_novo="" sets_e="" sets_c_novo="" sets_c="" sets_p_novo="" sets_p="" layout_dado=0
    n=0
    while IFS='|' read -r chave tabela coluna padrao tipo; do
        valor=$padrao dado=0
        while IFS= read -r par; do
            c=${par%%=*}
            [ "$c" = "$chave" ] || continue
            valor=${par#*=} dado=1
        done <"$dados"
        n=$((n + 1))
        if [ "$dado" -eq 1 ]; then
            linha_chave "$chave" "$valor" >/dev/null
        fi
        if [ -z "$valor" ]; then expr=NULL; else expr=":'v$n'"; set -- "$@" -v "v$n=$valor"; fi
        [ "$chave" = layout ] && layout_dado=$dado
        case "$tabela" in
            E) sets_e_novo="$sets_e_novo, $coluna = $expr"
               [ "$dado" -eq 0 ] || sets_e="$sets_e, $coluna = $expr" ;;
            C) sets_c_novo="$sets_c_novo, $coluna = $expr"
               [ "$dado" -eq 0 ] || sets_c="$sets_c, $coluna = $expr" ;;
            P) [ "$chave" = layout ] && [ "$dado" -eq 0 ] && continue
               sets_p_novo="$sets_p_novo, $coluna = $expr"
               [ "$dado" -eq 0 ] || sets_p="$sets_p, $coluna = $expr" ;;
        esac
    done <<EOF
$CHAVES
EOF
    # an unknown key in the file or options is refused, not ignored
    while IFS= read -r par; do
        linha_chave "${par%%=*}" "${par#*=}" >/dev/null
    done <"$dados"

    # the company's parameters printed by key, in the order above (names of this script only)
    lista=$(echo "$CHAVES" | awk -F'|' '$2 == "P" { printf "%s(%d, '"'"'%s'"'"', '"'"'%s'"'"')", (n++ ? ", " : ""), n, $1, $3 }')
    set -- "$@" -v "parametros_chaves=(VALUES $lista) k(o, chave, coluna)"
    verificar_planta
    {
        cat <<'EOF'
SELECT NOT EXISTS (SELECT 1 FROM kolma.config_kolma) AS config_nova,
       NOT EXISTS (SELECT 1 FROM kolma_fis.empresa WHERE codigo_empresa = :'empresa') AS empresa_nova,
       NOT EXISTS (SELECT 1 FROM kolma_pec.parametros WHERE codigo_empresa = :'empresa') AS parametros_novos
\gset
INSERT INTO kolma.config_kolma (id_config_kolma) VALUES (1) ON CONFLICT DO NOTHING;
INSERT INTO kolma_fis.empresa (codigo_empresa, razao_social) VALUES (:'empresa', 'EMPRESA ' || :'empresa')
    ON CONFLICT DO NOTHING;
INSERT INTO kolma_pec.parametros (codigo_empresa) VALUES (:'empresa') ON CONFLICT DO NOTHING;
EOF
        printf '\\if :config_nova\nUPDATE kolma.config_kolma SET id_config_kolma = 1%s;\n' "$sets_c_novo"
        [ -z "$sets_c" ] || printf '\\else\nUPDATE kolma.config_kolma SET id_config_kolma = 1%s;\n' "$sets_c"
        printf '\\endif\n'
        printf '\\if :empresa_nova\nUPDATE kolma_fis.empresa SET ativo = 1%s WHERE codigo_empresa = :'"'"'empresa'"'"';\n' \
            "$sets_e_novo"
        [ -z "$sets_e" ] ||
            printf '\\else\nUPDATE kolma_fis.empresa SET ativo = ativo%s WHERE codigo_empresa = :'"'"'empresa'"'"';\n' "$sets_e"
        printf '\\endif\n'
        # the company's name is required by the table: the code stands in until one is given
        printf "UPDATE kolma_fis.empresa SET razao_social = 'EMPRESA ' || codigo_empresa WHERE codigo_empresa = :'empresa' AND razao_social IS NULL;\n"
        printf '\\if :parametros_novos\nUPDATE kolma_pec.parametros SET codigo_empresa = codigo_empresa%s WHERE codigo_empresa = :'"'"'empresa'"'"';\n' \
            "$sets_p_novo"
        [ -z "$sets_p" ] ||
            printf '\\else\nUPDATE kolma_pec.parametros SET codigo_empresa = codigo_empresa%s WHERE codigo_empresa = :'"'"'empresa'"'"';\n' "$sets_p"
        printf '\\endif\n'
        if [ "$layout_dado" -eq 0 ]; then
            # No layout named: the plant's default template, made once, for a company without one.
            printf "\\\\i '%s'\\n" "$DADOS/planta/layout_padrao.sql"
        else
            cat <<'EOF'
SELECT NOT EXISTS (SELECT 1 FROM kolma_pec.parametros p JOIN kolma_ven.layout_exp l
                      ON l.id_layout_exp = p.layout_etiqueta_classificacao
                   WHERE p.codigo_empresa = :'empresa') AS sem_layout
\gset
\if :sem_layout
DO $$ BEGIN RAISE EXCEPTION 'layout de etiqueta não cadastrado (KOLMA_VEN.LAYOUT_EXP)'; END $$;
\endif
EOF
        fi
        cat <<'EOF'
\pset format unaligned
\pset fieldsep ' = '
\pset tuples_only on
SELECT chave, COALESCE(valor, '(vazio)') FROM (
    SELECT 'tipo-sequencia' chave, tipo_sequencia_abate::text valor, 1 o FROM kolma.config_kolma
    UNION ALL SELECT 'pais', codigo_pais_empresa, 2 FROM kolma.config_kolma
    UNION ALL SELECT 'log-auditoria', ativa_log_auditoria::text, 3 FROM kolma.config_kolma
    UNION ALL SELECT 'fuso', fuso_horario, 4 FROM kolma.config_kolma
    UNION ALL SELECT 'nome', razao_social, 5 FROM kolma_fis.empresa WHERE codigo_empresa = :'empresa'
    UNION ALL SELECT 'cnpj', cgc, 6 FROM kolma_fis.empresa WHERE codigo_empresa = :'empresa'
    UNION ALL SELECT 'sif', numero_sif, 7 FROM kolma_fis.empresa WHERE codigo_empresa = :'empresa'
    UNION ALL SELECT k.chave, to_jsonb(p) ->> k.coluna, 10 + k.o FROM kolma_pec.parametros p, :parametros_chaves
     WHERE p.codigo_empresa = :'empresa'
) v ORDER BY o;
EOF
    } | psql_ -1 "$@" -f - || erro "nada foi gravado"
}

# estacao ----------------------------------------------------------------------------------------

estacao() {
    [ $# -ge 2 ] || uso
    EMPRESA=$1 NOME=$(printf '%s' "$2" | tr '[:lower:]' '[:upper:]')
    shift 2
    numero EMPRESA "$EMPRESA"
    case "$NOME" in
        ''|*[!A-Z0-9_-]*) erro "nome de estação inválido: \"$NOME\" (letras, dígitos, \"-\", \"_\")" ;;
    esac
    [ ${#NOME} -le 15 ] || erro "nome de estação com mais de 15 caracteres: $NOME"
    origem="" imp1="" imp2="" resolucao="" leitor="" velocidade="" teclado=0 descricao=""
    while [ $# -gt 0 ]; do
        [ $# -ge 2 ] || case "$1" in --teclado) ;; *) uso ;; esac
        case "$1" in
            --copiar-de) origem=$(printf '%s' "$2" | tr '[:lower:]' '[:upper:]'); shift ;;
            --impressora1) porta --impressora1 "$2"; imp1=$2; shift ;;
            --impressora2) [ "$2" = - ] || porta --impressora2 "$2"; imp2=$2; shift ;;
            --resolucao)
                case "$2" in 203) resolucao=1 ;; 300) resolucao=2 ;; 600) resolucao=3 ;;
                    *) erro "--resolucao: 203, 300 ou 600" ;; esac
                shift ;;
            --leitor) porta --leitor "$2"; leitor=$2; shift ;;
            --velocidade) numero --velocidade "$2"; velocidade=$2; shift ;;
            --teclado) teclado=1 ;;
            --descricao) descricao=$2; shift ;;
            *) uso ;;
        esac
        shift
    done
    [ -z "$leitor" ] || [ "$teclado" -eq 0 ] || erro "--leitor e --teclado não combinam"
    verificar_planta
    psql_ -1 -v empresa="$EMPRESA" -v estacao="$NOME" -v origem="$origem" -v imp1="$imp1" -v imp2="$imp2" \
        -v resolucao="$resolucao" -v leitor="$leitor" -v velocidade="$velocidade" -v teclado="$teclado" \
        -v descricao="$descricao" -f "$DADOS/planta/estacao.sql" || erro "nada foi gravado"
}

# sif --------------------------------------------------------------------------------------------

sif() {
    [ $# -eq 2 ] || uso
    numero EMPRESA "$1"
    numero NUMERO "$2"
    [ ${#2} -le 10 ] || erro "número SIF com mais de 10 dígitos"
    verificar_planta
    psql_ -1 -v empresa="$1" -v sif="$2" <<'EOF' || erro "nada foi gravado"
SELECT NOT EXISTS (SELECT 1 FROM kolma_fis.empresa WHERE codigo_empresa = :'empresa') AS sem_empresa
\gset
\if :sem_empresa
DO $$ BEGIN RAISE EXCEPTION 'empresa não cadastrada (kolma-planta preparar)'; END $$;
\endif
UPDATE kolma_fis.empresa SET numero_sif = :'sif' WHERE codigo_empresa = :'empresa';
\pset tuples_only on
\pset format unaligned
SELECT 'empresa ' || codigo_empresa || ': SIF ' || numero_sif FROM kolma_fis.empresa WHERE codigo_empresa = :'empresa';
EOF
}

# servico ----------------------------------------------------------------------------------------

servico() {
    [ $# -ge 1 ] || uso
    case "$1" in
        rastreabilidade) NOME_API=ECOTRACE
            recursos="EnviaCorrelacionamentoAbate=/Ecotrace/EnviaCorrelacionamentoAbate
EnviaClassificacaoAbate=/Ecotrace/EnviaClassificacaoAbate
SolicitaCodigoBarras=/Ecotrace/SolicitaCodigoBarras
AtualizaPesoResgate=/Ecotrace/AtualizaPesoResgate
EscalaAbate=/Ecotrace/EscalaAbate
CancelaPeso=/Ecotrace/CancelaPeso
CancelaPesoMorto=/Ecotrace/CancelaPesoMorto
AtualizaPeso=/Ecotrace/AtualizaPeso" ;;
        classificacao) NOME_API="CLASSIFICACAO AUTOMATICA"
            recursos="ConsultaSequencial=/grading/sequence" ;;
        *) uso ;;
    esac
    TIPO=$1
    shift
    url="" usuario="" senha_de="" empresa=""
    while [ $# -gt 0 ]; do
        case "$1" in
            --senha-stdin) senha_de=- ;;
            --url|--usuario|--senha-arquivo|--empresa|--recurso)
                [ $# -ge 2 ] || uso
                case "$1" in
                    --url) url=$2 ;;
                    --usuario) usuario=$2 ;;
                    --senha-arquivo) senha_de=$2 ;;
                    --empresa) numero --empresa "$2"; empresa=$2 ;;
                    --recurso)
                        case "$2" in ?*=?*) ;; *) erro "--recurso espera NOME=CAMINHO" ;; esac
                        recursos=$(printf '%s\n' "$recursos" | grep -v "^${2%%=*}=" || true)
                        recursos=$(printf '%s\n%s' "$recursos" "$2") ;;
                esac
                shift ;;
            --senha) erro "a senha vem de --senha-arquivo ou --senha-stdin, nunca da linha de comando" ;;
            *) uso ;;
        esac
        shift
    done
    case "$url" in
        http://?*|https://?*) ;;
        *) erro "--url espera http://… ou https://…" ;;
    esac
    [ -n "$usuario" ] || erro "--usuario é obrigatório"
    if [ -n "$senha_de" ]; then
        KOLMA_PLANTA_SENHA=$(ler_senha "$senha_de")
        export KOLMA_PLANTA_SENHA
    fi
    verificar_planta
    # one resource a line, NAME=PATH: each pair goes as two psql variables
    set --
    sql_recursos="" i=0
    while IFS= read -r r; do
        [ -n "$r" ] || continue
        i=$((i + 1))
        set -- "$@" -v "rn$i=${r%%=*}" -v "rc$i=${r#*=}"
        sql_recursos="$sql_recursos
INSERT INTO kolma_mat.integracao_recurso (id_integracao_api, nome_recurso, stored_procedure, descricao)
VALUES (:id_api, :'rn$i', :'rc$i', :'rn$i')
ON CONFLICT (id_integracao_api, nome_recurso) DO UPDATE SET stored_procedure = EXCLUDED.stored_procedure;"
    done <<EOF2
$recursos
EOF2
    {
        cat "$DADOS/planta/servico.sql"
        printf '%s\n' "$sql_recursos"
        cat <<'EOF2'
\pset tuples_only on
\pset format unaligned
SELECT 'serviço ' || nome || ' (id ' || id_integracao_api || '): ' || url || ', usuário ' || usuario
       || ', ' || (SELECT count(*) FROM kolma_mat.integracao_recurso r WHERE r.id_integracao_api = a.id_integracao_api)
       || ' recursos'
  FROM kolma_mat.integracao_api a WHERE id_integracao_api = :id_api;
EOF2
    } | psql_ -1 "$@" -v nome_api="$NOME_API" -v url="$url" -v usuario="$usuario" -v empresa="$empresa" \
        -v tipo="$TIPO" -f - || erro "nada foi gravado"
}

# operador ---------------------------------------------------------------------------------------

# SCRAM-SHA-256 verifier of the password on standard input, made here: the password itself never
# reaches the server, so no statement log can hold it.
verificador_scram() {
    perl -MDigest::SHA=hmac_sha256,sha256 -MMIME::Base64 -e '
        local $/; my $senha = <STDIN>;
        open(my $r, "<:raw", "/dev/urandom") or die; read($r, my $sal, 16) == 16 or die; close $r;
        my $n = 4096; my $u = hmac_sha256($sal . pack("N", 1), $senha); my $s = $u;
        for (2 .. $n) { $u = hmac_sha256($u, $senha); $s ^= $u; }
        my $cliente = hmac_sha256("Client Key", $s); my $servidor = hmac_sha256("Server Key", $s);
        print "SCRAM-SHA-256\$$n:", encode_base64($sal, ""), "\$", encode_base64(sha256($cliente), ""),
              ":", encode_base64($servidor, "");'
}

operador() {
    [ $# -ge 1 ] || uso
    LOGIN=$1
    shift
    # plain role names: the supervisor login lowers what is typed
    case "$LOGIN" in
        [a-z]*) ;;
        *) erro "login inválido: \"$LOGIN\" (minúsculas, dígitos e \"_\", começando por letra)" ;;
    esac
    case "$LOGIN" in *[!a-z0-9_]*) erro "login inválido: \"$LOGIN\" (minúsculas, dígitos e \"_\", começando por letra)" ;; esac
    [ ${#LOGIN} -le 63 ] || erro "login com mais de 63 caracteres"
    senha_de="" empresa="" nome="" digita=0
    while [ $# -gt 0 ]; do
        case "$1" in
            --senha-stdin) senha_de=- ;;
            --digita-cracha) digita=1 ;;
            --senha-arquivo|--empresa|--nome)
                [ $# -ge 2 ] || uso
                case "$1" in
                    --senha-arquivo) senha_de=$2 ;;
                    --empresa) numero --empresa "$2"; empresa=$2 ;;
                    --nome) nome=$2 ;;
                esac
                shift ;;
            --senha) erro "a senha vem de --senha-arquivo ou --senha-stdin, nunca da linha de comando" ;;
            *) uso ;;
        esac
        shift
    done
    [ -z "$nome" ] || [ -n "$empresa" ] || erro "--nome precisa de --empresa"
    KOLMA_PLANTA_VERIFICADOR=""
    if [ -n "$senha_de" ]; then
        KOLMA_PLANTA_VERIFICADOR=$(ler_senha "$senha_de" | verificador_scram) || erro "falha ao cifrar a senha"
    fi
    export KOLMA_PLANTA_VERIFICADOR
    verificar_planta
    psql_ -1 -v login="$LOGIN" -v empresa="$empresa" -v nome="$nome" -v digita="$digita" \
        -f "$DADOS/planta/operador.sql" || erro "nada foi gravado"
}

# pendencias -------------------------------------------------------------------------------------

pendencias() {
    [ $# -ge 1 ] && [ $# -le 2 ] || uso
    numero EMPRESA "$1"
    estacao_=$(printf '%s' "${2:-}" | tr '[:lower:]' '[:upper:]')
    verificar_planta
    saida=$(psql_ -At -F '|' -v empresa="$1" -v estacao="$estacao_" -f "$DADOS/planta/pendencias.sql") ||
        erro "não foi possível ler o banco"
    faltas=0
    while IFS='|' read -r estado texto correcao; do
        [ -n "$estado" ] || continue
        if [ "$estado" = ok ]; then
            echo "ok     $texto"
        else
            faltas=$((faltas + 1))
            echo "falta  $texto: $correcao"
        fi
    done <<EOF
$saida
EOF
    if [ "$faltas" -gt 0 ]; then
        echo "$faltas pendência(s)"
        exit 1
    fi
    echo "nada falta"
}

case "$SUB" in
    preparar) preparar "$@" ;;
    chaves) chaves ;;
    estacao) estacao "$@" ;;
    sif) sif "$@" ;;
    servico) servico "$@" ;;
    operador) operador "$@" ;;
    pendencias) pendencias "$@" ;;
    *) echo "subcomando desconhecido: $SUB" >&2; uso ;;
esac
