#pragma once
// The demo company's November (of 2025 and its period 2 unless told) as a run's entry.
#include "core/DateTime.h"
#include "efd/engine/U_GeradorEFD.h"
#include "support/PgTest.h"

#include <string>

namespace korvo::test {

inline void NovembroDoDemo(TGeradorEFD& g, const std::string& caminho, int idApuracao = 2, int ano = 2025)
{
    g.Entrada.CodigoEmpresa = 1;
    g.Entrada.IdApuracaoIcms = idApuracao;
    g.Entrada.DataInicial = EncodeDate(ano, 11, 1);
    g.Entrada.DataFinal = EncodeDate(ano, 11, 30);
    g.Entrada.CaminhoArquivo = caminho;
}

// The whole demo database moved back `anos` years and `meses` months (forward
// when negative), as if the demo had been typed then: every date and timestamp, the years and
// months of the assessments, and the year and month of the access keys with
// their check digit. The layout dates table stays: its dates are the authority's.
inline void RecuaDemo(PGconn* conn, int anos, int meses = 0)
{
    // The year and month of the key (its third to sixth digits) moved back,
    // and its check digit (modulo 11, weights 2 to 9 from the right) computed again.
    Exec(conn,
         "CREATE OR REPLACE FUNCTION pg_temp.chave_recuada(chave text, meses integer) RETURNS text LANGUAGE plpgsql AS $f$\n"
         "DECLARE base text; mm integer := substr(chave, 5, 2)::integer; aamm integer;\n"
         "        soma integer := 0; peso integer := 2; dv integer; BEGIN\n"
         "  IF mm BETWEEN 1 AND 12 THEN\n"
         "    aamm := ((substr(chave, 3, 2)::integer * 12 + mm - 1 - meses) % 1200 + 1200) % 1200;\n"
         "    base := substr(chave, 1, 2) || lpad((aamm / 12)::text, 2, '0') || lpad((aamm % 12 + 1)::text, 2, '0')\n"
         "            || substr(chave, 7, 37);\n"
         "  ELSE\n"
         "    base := substr(chave, 1, 2) || lpad(((substr(chave, 3, 2)::integer - floor((meses + 1) / 12.0)::integer) % 100\n"
         "            + 100) % 100 ::text, 2, '0') || substr(chave, 5, 39);\n"
         "  END IF;\n"
         "  FOR i IN REVERSE 43..1 LOOP\n"
         "    soma := soma + substr(base, i, 1)::integer * peso;\n"
         "    peso := CASE WHEN peso = 9 THEN 2 ELSE peso + 1 END;\n"
         "  END LOOP;\n"
         "  dv := 11 - soma % 11;\n"
         "  RETURN base || CASE WHEN dv >= 10 THEN 0 ELSE dv END;\n"
         "END $f$");
    // A year beside a month moves with it; a year alone moves as November's does.
    Exec(conn,
         "CREATE OR REPLACE FUNCTION pg_temp.recua_demo(meses integer) RETURNS void LANGUAGE plpgsql AS $f$\n"
         "DECLARE r record; BEGIN\n"
         "  FOR r IN SELECT c.table_schema s, c.table_name t, string_agg(CASE\n"
         "      WHEN c.data_type IN ('date', 'timestamp without time zone', 'timestamp with time zone')\n"
         "        THEN format('%1$I = %1$I - make_interval(months => $1)', c.column_name)\n"
         "      WHEN c.column_name = 'ano' AND m.column_name IS NOT NULL\n"
         "        THEN 'ano = CASE WHEN mes IS NULL THEN ano - floor(($1 + 1) / 12.0) ELSE floor((ano * 12 + mes - 1 - $1) / 12.0) END, '\n"
         "             'mes = CASE WHEN ano IS NULL OR mes IS NULL THEN mes ELSE mod(mod(ano * 12 + mes - 1 - $1, 12) + 12, 12) + 1 END'\n"
         "      WHEN c.column_name = 'ano' THEN 'ano = ano - floor(($1 + 1) / 12.0)'\n"
         "      WHEN c.column_name = 'mes' THEN NULL\n"
         "      ELSE format('%1$I = CASE WHEN %1$I ~ ''^[0-9]{44}$'' THEN pg_temp.chave_recuada(%1$I, $1) "
         "ELSE %1$I END', c.column_name) END, ', ') sets\n"
         "    FROM information_schema.columns c JOIN information_schema.tables tb\n"
         "      ON tb.table_schema = c.table_schema AND tb.table_name = c.table_name AND tb.table_type = 'BASE TABLE'\n"
         "    LEFT JOIN information_schema.columns m ON c.column_name = 'ano' AND m.table_schema = c.table_schema\n"
         "     AND m.table_name = c.table_name AND m.column_name = 'mes' AND m.data_type = 'numeric'\n"
         "   WHERE c.table_schema LIKE 'korvo%' AND (c.data_type IN ('date', 'timestamp without time zone',\n"
         "         'timestamp with time zone') OR (c.column_name IN ('ano', 'mes') AND c.data_type = 'numeric')\n"
         "         OR (c.column_name LIKE 'chave%' AND c.data_type = 'character varying'))\n"
         "     AND NOT (c.table_schema = 'korvo_fis' AND c.table_name = 'versao_leiaute')\n"
         "   GROUP BY 1, 2 HAVING count(*) FILTER (WHERE c.column_name <> 'mes') > 0 LOOP\n"
         "    EXECUTE format('UPDATE %I.%I SET %s', r.s, r.t, r.sets) USING meses;\n"
         "  END LOOP;\n"
         "END $f$");
    Exec(conn, "SELECT pg_temp.recua_demo(" + std::to_string(anos * 12 + meses) + ")");
}

// A month of the demo: its year and month.
struct TMesDoDemo {
    int ano, mes;
};

// The month of a layout's period the demo's November moves to: November of
// the layout's year, June of 2012 for "005" (the first half of that year).
inline TMesDoDemo MesNoLeiaute(const std::string& codigo)
{
    if (codigo == "005") return {2012, 6};
    const int n = std::stoi(codigo);
    return {n < 5 ? 2007 + n : 2006 + n, 11};
}

// The whole demo moved from one of its months to another.
inline void RecuaDemoDe(PGconn* conn, TMesDoDemo de, TMesDoDemo para)
{
    RecuaDemo(conn, 0, (de.ano * 12 + de.mes) - (para.ano * 12 + para.mes));
}

// The first and last day of a month.
inline TDateTime PrimeiroDia(TMesDoDemo m) { return EncodeDate(m.ano, m.mes, 1); }
inline TDateTime UltimoDia(TMesDoDemo m)
{
    return m.mes == 12 ? EncodeDate(m.ano, 12, 31) : EncodeDate(m.ano, m.mes + 1, 1) - 1.0;
}

} // namespace korvo::test
