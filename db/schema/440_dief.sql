-- What the DIEF reads and keeps: the revenue codes and the annex III rows of
-- a period, the ST operation of an operation nature, the branch links of the
-- previous-year balances, the expense and stock codes with their accounts,
-- the period's assessment as the declaration presents it and the address
-- splitter of the identification record.

-- Revenue codes of annex III ("Imposto Devido Mês Referência").
CREATE TABLE korvo_fis.dief_outras_obrigacoes (
    id_dief_outras_obrigacoes bigint PRIMARY KEY,
    codigo numeric(4) NOT NULL UNIQUE,
    descricao varchar(200) NOT NULL
);

INSERT INTO korvo_fis.dief_outras_obrigacoes (id_dief_outras_obrigacoes, codigo, descricao) VALUES
    (1, 1113, 'ICMS - Substituição Tributária por Operação'),
    (2, 1120, 'ICMS - Antecipação Especial'),
    (3, 1205, 'ICMS - Diferencial de Alíquota'),
    (4, 1260, 'ICMS - Importação'),
    (5, 1317, 'ICMS - Parcelamento'),
    (6, 1350, 'ICMS - Antecipação Tributária'),
    (7, 1600, 'ICMS - Outras Obrigações');

CREATE SEQUENCE korvo_fis.sq_dief_anexo_iii;
CREATE TABLE korvo_fis.dief_anexo_iii (
    id_dief_anexo_iii bigint PRIMARY KEY,
    id_apuracao_icms bigint NOT NULL REFERENCES korvo_fis.apuracao_icms ON DELETE CASCADE,
    id_dief_outras_obrigacoes bigint NOT NULL REFERENCES korvo_fis.dief_outras_obrigacoes,
    valor numeric(15,2) NOT NULL,
    ressarcimento numeric(15,2) DEFAULT 0 NOT NULL,
    valor_total numeric(15,2),
    -- Two users adding the same code to one period: the second save is refused.
    CONSTRAINT dief_anexo_iii_receita_unica UNIQUE (id_apuracao_icms, id_dief_outras_obrigacoes)
);

INSERT INTO korvo.erro_mensagem (chave, mensagem) VALUES
    ('dief_anexo_iii_receita_unica', 'Código da Receita, já informado no Anexo III !');

-- The DIEF's ST operation of an operation nature (1 to 4); null: not an ST operation.
ALTER TABLE korvo_mat.natureza_operacao ADD COLUMN IF NOT EXISTS operacao_st_dief numeric(1);

-- Branch links as the previous-year balances select them.
ALTER TABLE korvo_fis.filial
    ADD COLUMN IF NOT EXISTS id_filial numeric(5),
    ADD COLUMN IF NOT EXISTS codigo_filial numeric(5),
    ADD COLUMN IF NOT EXISTS ativo numeric(1) DEFAULT 1;

-- The accountant of a fiscal year, as the DIEF window offers it.
ALTER TABLE korvo_fis.configuracao_exercicio
    ADD COLUMN IF NOT EXISTS contador_email varchar(100),
    ADD COLUMN IF NOT EXISTS contador_fone varchar(20),
    ADD COLUMN IF NOT EXISTS contador_uf char(2);

-- Accounts: 'A' analytic, 'D' debit and 'C' credit classification types.
ALTER TABLE korvo_fis.conta_contabil ADD COLUMN IF NOT EXISTS tipo_classificacao char(1);

-- Monthly debit and credit totals of an account per branch (null: head office).
CREATE TABLE IF NOT EXISTS korvo_fis.saldo_conta (
    codigo_conta_contabil bigint NOT NULL REFERENCES korvo_fis.conta_contabil,
    id_filial numeric(5),
    data timestamp(0) NOT NULL,
    total_debito numeric(15,2) DEFAULT 0 NOT NULL,
    total_credito numeric(15,2) DEFAULT 0 NOT NULL
);
CREATE INDEX IF NOT EXISTS saldo_conta_conta_data ON korvo_fis.saldo_conta (codigo_conta_contabil, data);

-- The balance of an account before a date, of one branch (p_filial is the
-- branch id plus one; 1 is the head office). The other arguments narrow by
-- cost object and are not used here.
CREATE OR REPLACE FUNCTION pkg_conta_contabil.saldo_anterior(p_conta numeric, p_data timestamp, p_filial numeric,
                                                             p_a numeric, p_b numeric, p_c numeric) RETURNS numeric
LANGUAGE sql STABLE AS $$
    SELECT COALESCE(sum(s.total_debito - s.total_credito), 0)
      FROM korvo_fis.saldo_conta s
     WHERE s.codigo_conta_contabil = p_conta
       AND s.data < p_data
       AND COALESCE(s.id_filial, 0) = p_filial - 1
$$;

-- Expense and stock codes of the declaration and the accounts behind each.
CREATE TABLE korvo_fis.parametros_despesas_dief (
    id_parametros_despesas_dief bigint PRIMARY KEY,
    codigo_despesa_dief numeric(3) NOT NULL UNIQUE,
    descricao varchar(100) NOT NULL
);
CREATE TABLE korvo_fis.despesas_contas_dief (
    id_parametros_despesas_dief bigint NOT NULL REFERENCES korvo_fis.parametros_despesas_dief,
    codigo_conta_contabil bigint NOT NULL REFERENCES korvo_fis.conta_contabil,
    PRIMARY KEY (id_parametros_despesas_dief, codigo_conta_contabil)
);
CREATE TABLE korvo_fis.parametros_estoque_dief (
    id_parametros_estoque_dief bigint PRIMARY KEY,
    codigo_estoque_dief numeric(3) NOT NULL UNIQUE,
    descricao varchar(100) NOT NULL
);
CREATE TABLE korvo_fis.estoque_contas_dief (
    id_parametros_estoque_dief bigint NOT NULL REFERENCES korvo_fis.parametros_estoque_dief,
    codigo_conta_contabil bigint NOT NULL REFERENCES korvo_fis.conta_contabil,
    PRIMARY KEY (id_parametros_estoque_dief, codigo_conta_contabil)
);

-- Ten expense codes and three stock codes: the record lines hold one amount each.
INSERT INTO korvo_fis.parametros_despesas_dief (id_parametros_despesas_dief, codigo_despesa_dief, descricao) VALUES
    (1, 1, 'Salários e Encargos'), (2, 2, 'Pró-Labore'), (3, 3, 'Aluguéis'), (4, 4, 'Energia Elétrica'),
    (5, 5, 'Água e Telefone'), (6, 6, 'Combustíveis e Lubrificantes'), (7, 7, 'Fretes e Carretos'),
    (8, 8, 'Serviços Profissionais'), (9, 9, 'Despesas Financeiras'), (10, 10, 'Outras Despesas');
INSERT INTO korvo_fis.parametros_estoque_dief (id_parametros_estoque_dief, codigo_estoque_dief, descricao) VALUES
    (1, 1, 'Mercadorias para Revenda'), (2, 2, 'Matérias-Primas e Produtos'),
    (3, 3, 'Mercadorias de Terceiros em Poder do Contribuinte');

CREATE VIEW korvo_fis.v_despesas_dief AS
SELECT p.codigo_despesa_dief AS id, p.descricao AS despesa FROM korvo_fis.parametros_despesas_dief p;

CREATE VIEW korvo_fis.v_estoque_dief AS
SELECT p.codigo_estoque_dief AS id, p.descricao AS estoque FROM korvo_fis.parametros_estoque_dief p;

-- The branch selection of the previous-year balances (scratch key 55): the
-- head office 0 and the active, non-associated branch links of a company
-- (every company when the code is 0).
CREATE OR REPLACE FUNCTION korvo_fis.dief_filiais(p_codigo_empresa numeric)
RETURNS TABLE (codigo numeric, razao_social text)
LANGUAGE sql STABLE AS $$
    SELECT 0::numeric, '<Matriz>'::text
    UNION ALL
    SELECT f.codigo_filial, e.razao_social::text
      FROM korvo_fis.filial f
      JOIN korvo_fis.empresa e ON e.codigo_empresa = f.codigo_empresa_filial
     WHERE (f.codigo_empresa = p_codigo_empresa OR p_codigo_empresa = 0)
       AND COALESCE(f.ativo, 1) = 1 AND COALESCE(f.coligada, 0) = 0
       AND f.codigo_filial IS NOT NULL
$$;

-- Opening and closing balances of one account over a range, summed over the
-- branches of scratch key 55 of this session.
CREATE OR REPLACE FUNCTION korvo_fis.dief_saldos_conta(p_conta numeric, p_inicio timestamp, p_fim timestamp,
                                                       OUT saldo_anterior numeric, OUT saldo_atual numeric)
LANGUAGE sql STABLE AS $$
    SELECT a.v, a.v + m.v
      FROM (SELECT COALESCE((SELECT sum(pkg_conta_contabil.saldo_anterior(p_conta, p_inicio, f.id_filial + 1,
                                                                          NULL, NULL, NULL))
                               FROM korvo_fis.filial f
                              WHERE f.id_filial IN (SELECT c.numero FROM korvo.clausula_in c WHERE c.chave = 55)), 0)
                 + CASE WHEN EXISTS (SELECT 1 FROM korvo.clausula_in c WHERE c.chave = 55 AND c.numero = 0)
                        THEN pkg_conta_contabil.saldo_anterior(p_conta, p_inicio, 1, NULL, NULL, NULL) ELSE 0 END
                   AS v) a,
           (SELECT COALESCE(sum(s.total_debito - s.total_credito), 0) AS v
              FROM korvo_fis.saldo_conta s
             WHERE s.codigo_conta_contabil = p_conta
               AND COALESCE(s.id_filial, 0) IN (SELECT c.numero FROM korvo.clausula_in c WHERE c.chave = 55)
               AND s.data >= p_inicio
               AND s.data < date_trunc('month', p_fim) + interval '1 month') m
$$;

-- Previous-year amounts per expense code of a company group; each linked account once.
CREATE OR REPLACE FUNCTION korvo_fis.dief_despesas(p_codigo_empresa numeric, p_inicio timestamp, p_fim timestamp)
RETURNS TABLE (codigo_despesa_dief numeric, desc_despesa text, saldo_atual numeric)
LANGUAGE sql STABLE AS $$
    SELECT v.id, v.despesa::text,
           COALESCE((SELECT sum((korvo_fis.dief_saldos_conta(c.codigo_conta_contabil, p_inicio, p_fim)).saldo_atual)
                       FROM korvo_fis.conta_contabil c
                      WHERE c.codigo_empresa IN (SELECT korvo_fis.empresas_grupo(p_codigo_empresa))
                        AND c.grupo_contas = '04' AND c.tipo_classificacao IN ('D', 'C')
                        AND EXISTS (SELECT 1 FROM korvo_fis.despesas_contas_dief d
                                      JOIN korvo_fis.parametros_despesas_dief p
                                        ON p.id_parametros_despesas_dief = d.id_parametros_despesas_dief
                                     WHERE d.codigo_conta_contabil = c.codigo_conta_contabil
                                       AND p.codigo_despesa_dief = v.id)), 0)
      FROM korvo_fis.v_despesas_dief v
     ORDER BY v.id
$$;

-- Previous-year opening and closing amounts per stock code of a company group.
CREATE OR REPLACE FUNCTION korvo_fis.dief_estoques(p_codigo_empresa numeric, p_inicio timestamp, p_fim timestamp)
RETURNS TABLE (codigo_estoque_dief numeric, desc_estoque text, saldo_anterior numeric, saldo_atual numeric)
LANGUAGE sql STABLE AS $$
    SELECT v.id, v.estoque::text, COALESCE(sum(s.saldo_anterior), 0), COALESCE(sum(s.saldo_atual), 0)
      FROM korvo_fis.v_estoque_dief v
      LEFT JOIN LATERAL (
           SELECT (korvo_fis.dief_saldos_conta(c.codigo_conta_contabil, p_inicio, p_fim)).*
             FROM korvo_fis.conta_contabil c
            WHERE c.codigo_empresa IN (SELECT korvo_fis.empresas_grupo(p_codigo_empresa))
              AND c.grupo_contas = '01' AND c.tipo_classificacao = 'A'
              AND EXISTS (SELECT 1 FROM korvo_fis.estoque_contas_dief d
                            JOIN korvo_fis.parametros_estoque_dief p
                              ON p.id_parametros_estoque_dief = d.id_parametros_estoque_dief
                           WHERE d.codigo_conta_contabil = c.codigo_conta_contabil
                             AND p.codigo_estoque_dief = v.id)) s ON true
     GROUP BY v.id, v.estoque
     ORDER BY v.id
$$;

-- The period's ICMS assessment as the DIEF presents it, one row per period.
-- The other debits and credits are the period's adjustment entries.
CREATE VIEW korvo_fis.v_apuracao_dief AS
SELECT a.id_apuracao_icms,
       COALESCE(a.valor_saida, 0) AS valor_imposto_icms_debito,
       COALESCE(d.outros, 0) AS outros_debitos_icms,
       COALESCE(a.estorno_credito, 0) AS estornos_credito_icms,
       COALESCE(a.total_debito, 0) AS total_debito_imposto_icms,
       COALESCE(a.valor_entrada, 0) AS valor_imposto_icms_credito,
       COALESCE(a.estorno_debito, 0) AS estornos_debito_icms,
       COALESCE(c.outros, 0) AS outros_credito_icms,
       COALESCE(c.outros, 0) AS outros_credito_icms_anexoiii,
       COALESCE(a.saldo_credor_periodo_anterior, 0) AS saldo_credor_icms,
       COALESCE(a.total_credito, 0) AS total_credito_imposto_icms,
       COALESCE(a.saldo_devedor, 0) AS saldo_devedor_icms,
       COALESCE(a.deducao, 0) AS deducao_icms,
       COALESCE(a.imposto_recolher, 0) AS imposto_recolher_icms,
       COALESCE(a.saldo_credor_transportar, 0) AS saldocr_trans_seguinte_icms
  FROM korvo_fis.apuracao_icms a
  LEFT JOIN LATERAL (SELECT sum(i.valor) AS outros FROM korvo_fis.apuracao_icms_item i
                       JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms
                      WHERE i.id_apuracao_icms = a.id_apuracao_icms AND h.tipo = 'D' AND h.estorno = 0) d ON true
  LEFT JOIN LATERAL (SELECT sum(i.valor) AS outros FROM korvo_fis.apuracao_icms_item i
                       JOIN korvo_fis.historico_icms h ON h.id_historico_icms = i.id_historico_icms
                      WHERE i.id_apuracao_icms = a.id_apuracao_icms AND h.tipo = 'C' AND h.estorno = 0) c ON true;

-- The document items the DIEF reads: direction ('E' entries, 'S' exits),
-- the ST operation of the item's CFOP, inside the state ('DE') or from
-- another ('FE'), the ST value and the municipality code of the document.
CREATE VIEW korvo_fis.v_item_nota_dief AS
SELECT v.tipo_nota AS direcao, v.codigo_empresa, v.id_nota_fiscal, v.id_item_nota, v.data_emissao,
       v.data_saida_entrada, v.situacao, v.situacao_nfe, v.cfop, v.valor_contabil, v.base_calculo_icms,
       v.valor_icms, v.valor_icms_isentas, v.valor_icms_outras, v.tipo_entidade, v.tipo_pessoa, v.cpf_cnpj, v.uf,
       no.operacao_st_dief,
       CASE WHEN left(trunc(v.cfop)::text, 1) IN ('1', '5') THEN 'DE' ELSE 'FE' END AS tipo_natureza,
       COALESCE(v.valor_icms_st, 0) AS valor_icms_st_total,
       nf.codigo_gia_dest AS codigo_gia,
       (no.codigo_natureza_operacao IS NOT NULL) AS tem_natureza
  FROM korvo_fis.v_nota_fiscal_icms v
  JOIN korvo_nfe.nota_fiscal nf ON nf.id_nota_fiscal = v.id_nota_fiscal
  LEFT JOIN korvo_mat.natureza_operacao no ON no.codigo_natureza_operacao = trunc(v.cfop)
 WHERE v.tipo_nota IN ('E', 'S')
   AND COALESCE(v.situacao, ' ') NOT IN ('C', 'G') AND COALESCE(v.situacao_nfe, ' ') NOT IN ('C', 'G');

-- Parts of a street address: 'T' the street type, 'L' the street name,
-- 'N' the number ("Avenida Nazaré, 1200" gives "AV", "Nazaré", "1200").
CREATE OR REPLACE FUNCTION korvo_fis.formata_logradouro(p_endereco text, p_parte text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    v_texto text := btrim(regexp_replace(COALESCE(p_endereco, ''), '\s+', ' ', 'g'));
    v_rua text;
    v_numero text := '';
    v_primeira text;
    v_tipo text := '';
BEGIN
    IF strpos(v_texto, ',') > 0 THEN
        v_rua := btrim(split_part(v_texto, ',', 1));
        v_numero := btrim(substr(v_texto, strpos(v_texto, ',') + 1));
    ELSE
        v_rua := v_texto;
    END IF;
    v_primeira := upper(split_part(v_rua, ' ', 1));
    v_tipo := CASE rtrim(v_primeira, '.')
                  WHEN 'RUA' THEN 'R' WHEN 'R' THEN 'R'
                  WHEN 'AVENIDA' THEN 'AV' WHEN 'AV' THEN 'AV'
                  WHEN 'TRAVESSA' THEN 'TV' WHEN 'TV' THEN 'TV'
                  WHEN 'ALAMEDA' THEN 'AL' WHEN 'AL' THEN 'AL'
                  WHEN 'PRAÇA' THEN 'PC' WHEN 'PRACA' THEN 'PC'
                  WHEN 'RODOVIA' THEN 'ROD' WHEN 'ROD' THEN 'ROD'
                  WHEN 'ESTRADA' THEN 'EST' WHEN 'PASSAGEM' THEN 'PSG'
                  ELSE '' END;
    IF v_tipo <> '' AND strpos(v_rua, ' ') > 0 THEN
        v_rua := btrim(substr(v_rua, strpos(v_rua, ' ') + 1));
    END IF;
    RETURN CASE upper(p_parte)
               WHEN 'T' THEN v_tipo
               WHEN 'L' THEN v_rua
               WHEN 'N' THEN v_numero
               ELSE v_texto END;
END
$$;
