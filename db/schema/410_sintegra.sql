-- The Sintegra file (Convênio ICMS 57/95): the host data it reads, the
-- registers each document model belongs to, and the field forms its
-- register queries share.

-- Branch links: a company named in CODIGO_EMPRESA_FILIAL is a branch of CODIGO_EMPRESA.
CREATE TABLE IF NOT EXISTS korvo_fis.filial (
    codigo_empresa numeric(5) NOT NULL REFERENCES korvo_fis.empresa,
    codigo_empresa_filial numeric(5) NOT NULL REFERENCES korvo_fis.empresa,
    PRIMARY KEY (codigo_empresa, codigo_empresa_filial)
);

ALTER TABLE korvo_fis.empresa
    ADD COLUMN IF NOT EXISTS cidade varchar(60),
    ADD COLUMN IF NOT EXISTS identificacao_empresa varchar(60),
    ADD COLUMN IF NOT EXISTS diretor varchar(60);

-- A complement note (of price or tax) is booked in register 54 as item 997.
ALTER TABLE korvo_nfe.nota_fiscal ADD COLUMN IF NOT EXISTS nota_complemento numeric(1) DEFAULT 0;

-- Entry categories whose notes go to the GRF records of register 88.
ALTER TABLE korvo_mat.categoria_nota_entrada
    ADD COLUMN IF NOT EXISTS registro_88_grf numeric(1) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS livro_fiscal numeric(1) DEFAULT 1;

-- The state's product code of a material for the GRF records.
CREATE TABLE IF NOT EXISTS korvo_fis.produto_sefaz_grf (
    codigo_material numeric(10) PRIMARY KEY REFERENCES korvo_mat.material,
    codigo_produto_grf varchar(14) NOT NULL
);

-- The accountant of a fiscal year (register 88 EC); a year without its own
-- dates runs from January to December.
CREATE TABLE IF NOT EXISTS korvo_fis.configuracao_exercicio (
    codigo_empresa numeric(5) NOT NULL REFERENCES korvo_fis.empresa,
    ano numeric(4) NOT NULL,
    contador_nome varchar(100),
    contador_crc varchar(20),
    PRIMARY KEY (codigo_empresa, ano)
);
ALTER TABLE korvo_fis.configuracao_exercicio
    ADD COLUMN IF NOT EXISTS data_inicio timestamp(0),
    ADD COLUMN IF NOT EXISTS data_final timestamp(0);

-- The software vendor named in register 88 SF.
ALTER TABLE korvo.config_korvo
    ADD COLUMN IF NOT EXISTS sintegra_fornecedor_nome varchar(35),
    ADD COLUMN IF NOT EXISTS sintegra_fornecedor_cnpj varchar(14),
    ADD COLUMN IF NOT EXISTS sintegra_fornecedor_cpf_tecnico varchar(11),
    ADD COLUMN IF NOT EXISTS sintegra_fornecedor_fone varchar(11),
    ADD COLUMN IF NOT EXISTS sintegra_fornecedor_email varchar(50);

-- Export data of an invoice (registers 85 and 86).
ALTER TABLE korvo_ven.invoice
    ADD COLUMN IF NOT EXISTS data_aprovacao_documento timestamp(0);

-- Voided transport-document numbers (register 70), from the voided ranges.
CREATE SCHEMA IF NOT EXISTS pkg_cte;
-- The numbers voided by a company in a period; P_TIPO 1 the transport documents.
CREATE OR REPLACE FUNCTION pkg_cte.ppl_inutilizacao_cte(p_empresa numeric, p_data_inicial timestamp,
                                                        p_data_final timestamp, p_tipo numeric)
RETURNS TABLE (serie varchar, numero varchar, data_criacao timestamp) LANGUAGE sql STABLE AS $$
    SELECT i.serie, CAST(n AS varchar), i.data_inutilizacao
      FROM korvo_fis.cte_inutilizacao i
     CROSS JOIN LATERAL generate_series(i.numero_inicial, i.numero_final) n
     WHERE i.codigo_empresa = p_empresa AND p_tipo = 1
       AND i.data_inutilizacao >= date_trunc('day', p_data_inicial)
       AND i.data_inutilizacao < date_trunc('day', p_data_final) + INTERVAL '1 day'
$$;

-- Stock of a material in all of a company's warehouses at the end of a day.
CREATE OR REPLACE FUNCTION korvo_mat.estoque_atual(p_material numeric, p_data timestamp, p_empresa numeric)
RETURNS numeric LANGUAGE sql STABLE AS $$
    SELECT COALESCE(SUM(korvo_mat.estoque_atual_almoxarifado(p_material, a.codigo_almoxarifado, p_data)), 0)
      FROM korvo_mat.almoxarifado a
     WHERE a.codigo_empresa = p_empresa
$$;

-- Text without blanks and line breaks.
CREATE OR REPLACE FUNCTION korvo.retira_espacos_enter(p_texto text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT NULLIF(regexp_replace(p_texto, '[[:space:]]', '', 'g'), '')
$$;

-- The registers each document model goes to; a model without a row goes to none.
CREATE TABLE IF NOT EXISTS korvo_fis.sintegra_modelo (
    modelo varchar(2) PRIMARY KEY,
    registro_50 numeric(1) DEFAULT 0 NOT NULL,
    registro_51 numeric(1) DEFAULT 0 NOT NULL,
    registro_53 numeric(1) DEFAULT 0 NOT NULL,
    registro_54 numeric(1) DEFAULT 0 NOT NULL,
    registro_61 numeric(1) DEFAULT 0 NOT NULL,
    registro_70 numeric(1) DEFAULT 0 NOT NULL,
    registro_71 numeric(1) DEFAULT 0 NOT NULL,
    registro_75 numeric(1) DEFAULT 0 NOT NULL,
    registro_76 numeric(1) DEFAULT 0 NOT NULL,
    registro_77 numeric(1) DEFAULT 0 NOT NULL,
    registro_85 numeric(1) DEFAULT 0 NOT NULL,
    registro_88 numeric(1) DEFAULT 0 NOT NULL
);
INSERT INTO korvo_fis.sintegra_modelo (modelo, registro_50, registro_51, registro_53, registro_54, registro_61,
                                       registro_70, registro_71, registro_75, registro_76, registro_77,
                                       registro_85, registro_88) VALUES
    ('01', 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1, 1),
    ('1A', 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1, 1),
    ('55', 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1, 1),
    ('04', 1, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1),
    ('06', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
    ('02', 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0),
    ('2D', 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0),
    ('07', 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0),
    ('08', 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0),
    ('8B', 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0),
    ('09', 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0),
    ('10', 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0),
    ('11', 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0),
    ('26', 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0),
    ('27', 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0),
    ('57', 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0),
    ('21', 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0),
    ('22', 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0)
ON CONFLICT (modelo) DO NOTHING;

-- The billing description of a product and the rate of ICMS base reduction of an item (register 75).
ALTER TABLE korvo_ven.produto ADD COLUMN IF NOT EXISTS descricao_faturamento varchar(120);
ALTER TABLE korvo_nfe.item_nota ADD COLUMN IF NOT EXISTS aliquota_reducao_icms numeric(7,4) DEFAULT 0;

-- The document items as the Sintegra registers read them: the columns of the
-- document views they use and each item's register flags, from the same rows
-- (looked up by key beside the document views, the flags cost three index
-- reads an item, most of a register's time on a large month).
CREATE OR REPLACE VIEW korvo_fis.v_sintegra_nota_item AS
SELECT nf.id_nota_fiscal, nf.tipo_nota, nf.sequencial_nota, nf.codigo_empresa, e.id_entidade, e.tipo_entidade,
       e.cpf_cnpj, e.rg_inscricao, e.uf, nf.especie, nf.modelo, nf.serie, nf.documento, i.cfop, i.aliquota_icms,
       i.aliquota_ipi, nf.situacao_nfe, nf.data_emissao, nf.data_saida_entrada, i.codigo_material, i.codigo_produto,
       i.descricao, i.ncm, i.unidade_medida, i.quantidade, i.valor_unitario, i.total_item, i.valor_desconto,
       i.despesas_acessorias, nf.valor_frete, i.valor_contabil, i.base_calculo_icms, i.valor_icms,
       i.valor_icms_isentas, i.valor_icms_outras, i.base_calculo_icms_st, i.valor_icms_st, i.vlr_ipi_item,
       i.valor_ipi_isentas, i.valor_ipi_outras, i.cst_icms, i.isenta_valor_contabil, nf.valor_total, i.numero_item,
       emp.uf AS uf_empresa, nf.emitente, i.id_item_nota,
       m.registro_50, m.registro_51, m.registro_53, m.registro_54, m.registro_61,
       m.registro_70, m.registro_71, m.registro_75, m.registro_76, m.registro_77,
       -- exports: the output items of the CFOPs 7xxx
       CASE WHEN m.registro_85 = 1 AND nf.tipo_nota = 'S' AND i.cfop BETWEEN 7000 AND 7999 THEN 1 ELSE 0 END AS registro_85,
       CASE WHEN m.registro_85 = 1 AND nf.tipo_nota = 'S' AND i.cfop BETWEEN 7000 AND 7999 THEN 1 ELSE 0 END AS registro_86,
       m.registro_88,
       CASE WHEN nf.tipo_nota = 'E' THEN m.registro_88 ELSE 0 END AS registro_88st,
       CASE WHEN COALESCE(nf.nota_complemento, 0) = 1 THEN 'C' ELSE 'I' END AS tipo_registro_54,
       'I'::text AS tipo_registro_75,
       CASE WHEN nf.modelo = '22' THEN 1 ELSE 0 END AS tipo_registro_76,
       CASE WHEN nf.modelo = '22' THEN 1 ELSE 0 END AS tipo_registro_77,
       'I'::text AS tipo_registro_88,
       CASE WHEN COALESCE(i.base_calculo_ipi, 0) <> 0 OR COALESCE(i.vlr_ipi_item, 0) <> 0
              OR COALESCE(i.valor_ipi_isentas, 0) <> 0 OR COALESCE(i.valor_ipi_outras, 0) <> 0
            THEN 1 ELSE 0 END AS incide_ipi,
       COALESCE(nf.nota_complemento, 0) AS nota_complemento,
       CASE WHEN m.registro_61 = 1 THEN 'V' END AS operacao_categoria,
       COALESCE(c.registro_88_grf, 0) AS registro_88_grf,
       COALESCE(i.aliquota_reducao_icms, 0) AS aliquota_reducao_icms, e.tipo_pessoa
  FROM korvo_nfe.nota_fiscal nf
  JOIN korvo_nfe.item_nota i ON i.id_nota_fiscal = nf.id_nota_fiscal
  JOIN korvo_ven.entidade e ON e.id_entidade = nf.id_entidade
  -- every document has its company: as an outer join it is left out of the registers that read none of its columns
  LEFT JOIN korvo_fis.empresa emp ON emp.codigo_empresa = nf.codigo_empresa
  JOIN korvo_fis.sintegra_modelo m ON m.modelo = nf.modelo
  LEFT JOIN korvo_mat.categoria_nota_entrada c ON nf.tipo_nota = 'E' AND c.sequencial_categoria_entrada = nf.categoria;

-- The Sintegra flags of each document item, read beside the document views.
CREATE OR REPLACE VIEW korvo_fis.v_sintegra_item AS
SELECT id_item_nota, registro_50, registro_51, registro_53, registro_54, registro_61, registro_70, registro_71,
       registro_75, registro_76, registro_77, registro_85, registro_86, registro_88, registro_88st, tipo_registro_54,
       tipo_registro_75, tipo_registro_76, tipo_registro_77, tipo_registro_88, incide_ipi, nota_complemento,
       operacao_categoria, registro_88_grf, aliquota_reducao_icms
  FROM korvo_fis.v_sintegra_nota_item;

CREATE SCHEMA IF NOT EXISTS pkg_sintegra;

-- The company group: the companies with the same trimmed CNPJ and state registration.
CREATE OR REPLACE FUNCTION pkg_sintegra.grupo(p_empresa numeric) RETURNS SETOF numeric
LANGUAGE sql STABLE AS $$
    SELECT g.codigo_empresa
      FROM korvo_fis.empresa e
      JOIN korvo_fis.empresa g ON btrim(g.cgc) = btrim(e.cgc)
                              AND btrim(COALESCE(g.inscricao_estadual, '')) = btrim(COALESCE(e.inscricao_estadual, ''))
     WHERE e.codigo_empresa = p_empresa
$$;

-- The head company: the first company of the group that is nobody's branch.
CREATE OR REPLACE FUNCTION pkg_sintegra.matriz(p_empresa numeric) RETURNS numeric
LANGUAGE sql STABLE AS $$
    SELECT MIN(g) FROM pkg_sintegra.grupo(p_empresa) g
     WHERE NOT EXISTS (SELECT 1 FROM korvo_fis.filial f WHERE f.codigo_empresa_filial = g)
$$;

-- A text right-padded with blanks and cut to its width.
CREATE OR REPLACE FUNCTION pkg_sintegra.texto(p_texto text, p_largura integer) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT rpad(COALESCE(p_texto, ''), p_largura, ' ') $$;

-- A number of the given width with implied decimals, zeros on the left. A
-- negative value keeps its sign and a value too large for the width keeps
-- all its digits: the file's writer refuses both, naming the register and
-- field and showing the value. One expression without FROM, so that the
-- planner inlines it: called per row, it cost most of a register's time. A
-- value that fits its width takes the picture of its zeros (a third cheaper
-- than padding its digits); stable as to_char is.
CREATE OR REPLACE FUNCTION pkg_sintegra.numero(p_valor numeric, p_largura integer, p_decimais integer) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN abs(round(COALESCE(p_valor, 0) * power(10::numeric, p_decimais))) < power(10::numeric, p_largura)
                THEN to_char(round(COALESCE(p_valor, 0) * power(10::numeric, p_decimais)), 'FM' || repeat('0', p_largura))
                ELSE CASE WHEN round(COALESCE(p_valor, 0) * power(10::numeric, p_decimais)) < 0 THEN '-' ELSE '' END
                     || lpad(CAST(abs(CAST(round(COALESCE(p_valor, 0) * power(10::numeric, p_decimais)) AS numeric(38, 0))) AS text),
                             greatest(p_largura,
                                      length(CAST(abs(CAST(round(COALESCE(p_valor, 0) * power(10::numeric, p_decimais))
                                                           AS numeric(38, 0))) AS text))), '0') END
$$;

-- Digits of a text read as a number, zeros on the left to the width (0 without digits).
CREATE OR REPLACE FUNCTION pkg_sintegra.digitos(p_texto text, p_largura integer) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT lpad(COALESCE(ltrim(korvo.so_numero(p_texto), '0'), ''), p_largura, '0')
$$;

-- A date as YYYYMMDD, blanks without one. Stable as to_char is: declared
-- immutable, it was never inlined and ran as a function call on every line.
CREATE OR REPLACE FUNCTION pkg_sintegra.data8(p_data timestamp) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT COALESCE(to_char(p_data, 'YYYYMMDD'), '        ') $$;

-- The partner's CPF or CNPJ: zeros abroad, otherwise its digits.
CREATE OR REPLACE FUNCTION pkg_sintegra.cnpj14(p_uf text, p_cpf_cnpj text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN p_uf = 'EX' THEN '00000000000000'
                ELSE COALESCE(korvo.cnpj_alfanumerico(p_cpf_cnpj), pkg_sintegra.digitos(p_cpf_cnpj, 14)) END
$$;

-- The partner's state registration: "ISENTO" abroad and for natural persons,
-- otherwise without punctuation and the issuers' texts.
CREATE OR REPLACE FUNCTION pkg_sintegra.ie14(p_uf text, p_pessoa_fisica boolean, p_rg text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT rpad(CASE WHEN p_uf = 'EX' OR p_pessoa_fisica THEN 'ISENTO'
                     ELSE replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(
                              btrim(COALESCE(p_rg, '')), 'SSP/MS', ''), '.', ''), '-', ''), 'RG', ''), 'SSP/MT', ''),
                              'SSPMS', ''), 'SSP/PR', ''), 'SSP/SP', ''), 'SSP/RN', ''), 'I S E N T O', 'ISENTO        ')
                END, 14, ' ')
$$;

CREATE OR REPLACE FUNCTION pkg_sintegra.modelo2(p_especie text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN upper(p_especie) = 'NFE' THEN '55' ELSE '01' END $$;

CREATE OR REPLACE FUNCTION pkg_sintegra.serie3(p_serie text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT rpad(COALESCE(korvo.so_numero(p_serie), '1'), 3, ' ') $$;

-- The document number: its last six digits, zeros on the left.
CREATE OR REPLACE FUNCTION pkg_sintegra.numero6(p_documento text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT lpad(right(COALESCE(korvo.so_numero(p_documento), '0'), 6), 6, '0')
$$;

CREATE OR REPLACE FUNCTION pkg_sintegra.situacao(p_situacao_nfe text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN p_situacao_nfe IN ('C', 'G') THEN 'S' ELSE 'N' END $$;

-- The price table that values a company's stock (register 74).
ALTER TABLE korvo_ven.parametros ADD COLUMN IF NOT EXISTS tabela_preco_estoque numeric(10);

-- Carriers, transport modalities and the transport data of an entry note (register 88 T).
CREATE TABLE IF NOT EXISTS korvo_ven.transportadora (
    sequencial_transportadora bigint PRIMARY KEY,
    nome varchar(100) NOT NULL,
    cgc varchar(18),
    uf char(2),
    inscricao_estadual varchar(20),
    placa_veiculo varchar(8),
    uf_placa char(2)
);
CREATE TABLE IF NOT EXISTS korvo_mat.modalidade_transporte (
    id_modalidade_transporte bigint PRIMARY KEY,
    descricao varchar(60) NOT NULL,
    codigo_modalidade_transporte numeric(1) NOT NULL,
    utiliza_placa numeric(1) DEFAULT 0
);
ALTER TABLE korvo_mat.nota_entrada
    ADD COLUMN IF NOT EXISTS codigo_fornecedor bigint REFERENCES korvo_ven.entidade,
    ADD COLUMN IF NOT EXISTS sequencial_transportadora bigint REFERENCES korvo_ven.transportadora,
    ADD COLUMN IF NOT EXISTS id_modalidade_transporte bigint REFERENCES korvo_mat.modalidade_transporte,
    ADD COLUMN IF NOT EXISTS situacao char(1) DEFAULT 'N',
    ADD COLUMN IF NOT EXISTS data_livro timestamp(0),
    ADD COLUMN IF NOT EXISTS especie varchar(10) DEFAULT 'NFE',
    ADD COLUMN IF NOT EXISTS tipo_frete char(1),
    ADD COLUMN IF NOT EXISTS placa_veiculo varchar(8),
    ADD COLUMN IF NOT EXISTS uf_placa char(2);

-- Cattle purchases (register 88 ST): the entry note's order and property,
-- the reception of the cattle and its weighing.
ALTER TABLE korvo_mat.nota_entrada
    ADD COLUMN IF NOT EXISTS origem char(1),
    ADD COLUMN IF NOT EXISTS id_ordem_compra_gado bigint REFERENCES korvo_pec.ordem_compra_gado,
    ADD COLUMN IF NOT EXISTS id_propriedade_rural bigint REFERENCES korvo_pec.propriedade_rural;
CREATE TABLE IF NOT EXISTS korvo_pec.recebimento_gado (
    id_recebimento_gado bigint PRIMARY KEY,
    id_ordem_compra_gado bigint NOT NULL REFERENCES korvo_pec.ordem_compra_gado,
    data_recebimento timestamp(0)
);
CREATE TABLE IF NOT EXISTS korvo_pec.pesagem_gado (
    id_pesagem_gado bigint PRIMARY KEY,
    id_recebimento_gado bigint NOT NULL REFERENCES korvo_pec.recebimento_gado,
    peso numeric(15,3)
);
