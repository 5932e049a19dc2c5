-- What the GIA reads beyond the documents and the assessment: the company's
-- GIA data, the companies a user may work with, the fiscal-year settings,
-- the stock classes of materials, the tax domicile of a partner, the export
-- shipments' registrations, and the number forms of its record files.

ALTER TABLE korvo_fis.empresa
    ADD COLUMN IF NOT EXISTS versao_front_end varchar(10),
    ADD COLUMN IF NOT EXISTS cnae varchar(10),
    ADD COLUMN IF NOT EXISTS tipo_contribuinte varchar(2),
    ADD COLUMN IF NOT EXISTS escrita_contabil_regular varchar(1),
    ADD COLUMN IF NOT EXISTS data_jucemat timestamp(0),
    ADD COLUMN IF NOT EXISTS data_sefaz timestamp(0);

-- 'DE' marks the states whose freight services go to annex I of the MT GIA.
ALTER TABLE korvo_mat.estado ADD COLUMN IF NOT EXISTS codigo_regiao_uf varchar(2);

-- The municipality code of a partner in the free-trade zones (SUFRAMA).
ALTER TABLE korvo_ven.entidade ADD COLUMN IF NOT EXISTS codigo_domicilio_tributario numeric(5);

-- Companies of the connected user: those listed for the user, or all of them
-- for a user without rows (as the company combos read korvo.usuario_empresa).
CREATE VIEW korvo.empresas_permitidas AS
SELECT e.codigo_empresa
  FROM korvo_fis.empresa e
 WHERE NOT EXISTS (SELECT 1 FROM korvo.usuario_empresa u WHERE upper(u.usuario) = upper(current_user))
    OR EXISTS (SELECT 1 FROM korvo.usuario_empresa u
                WHERE upper(u.usuario) = upper(current_user) AND u.codigo_empresa = e.codigo_empresa);

-- Settings of a company's fiscal year (the head office's are read).
CREATE TABLE korvo_fis.configuracao_exercicio (
    codigo_empresa numeric(5) NOT NULL REFERENCES korvo_fis.empresa,
    ano numeric(4) NOT NULL,
    contador_nome varchar(100),
    contador_crc varchar(20),
    PRIMARY KEY (codigo_empresa, ano)
);

-- Stock class of a material family for the MT GIA: 'PR' raw material, 'ME'
-- goods, 'PA' finished products, 'PE' products in process, 'MC' consumables,
-- 'BA' fixed assets. A row without company serves every company without one.
CREATE TABLE korvo_fis.classificacao_material_gia (
    id_classificacao_material_gia bigint PRIMARY KEY,
    codigo_empresa numeric(5) REFERENCES korvo_fis.empresa,
    codigo_familia numeric(5) NOT NULL REFERENCES korvo_mat.familia,
    tipo char(2) NOT NULL CHECK (tipo IN ('PR', 'ME', 'PA', 'PE', 'MC', 'BA')),
    UNIQUE (codigo_empresa, codigo_familia)
);

-- Export shipments: the registration of a container or of one of its
-- products; a note's state ('C' cancelled, 'R' returned); a container's
-- state ('C' cancelled, 'D' returned).
ALTER TABLE korvo_mat.nota_saida ADD COLUMN IF NOT EXISTS situacao char(1) DEFAULT 'N';
ALTER TABLE korvo_ven.container
    ADD COLUMN IF NOT EXISTS situacao char(1) DEFAULT 'A',
    ADD COLUMN IF NOT EXISTS numero_re varchar(20);
CREATE TABLE korvo_ven.container_produto (
    id_container_produto bigint PRIMARY KEY,
    id_container bigint NOT NULL REFERENCES korvo_ven.container ON DELETE CASCADE,
    numero_pedido bigint NOT NULL,
    numero_re varchar(20)
);

-- The letters of a text (NULL when it has none).
CREATE FUNCTION korvo.so_caracter(p_texto text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT NULLIF(regexp_replace(p_texto, '[^A-Za-z]', '', 'g'), '')
$$;

-- An amount in cents as digits, zeros on the left up to the width; NULL as
-- zero. A negative amount keeps its sign and a larger one its digits, so that
-- the record writer refuses them by name instead of a shifted line.
CREATE FUNCTION korvo_fis.gia_centavos(p_valor numeric, p_largura integer) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN round(COALESCE(p_valor, 0), 2) < 0 THEN '-' ELSE '' END ||
           lpad(d, greatest(p_largura, length(d)), '0')
      FROM (SELECT (abs(round(COALESCE(p_valor, 0) * 100)))::bigint::text AS d) t
$$;

-- The companies of the group of a company: same trimmed CNPJ and state
-- registration (the company included); none when either is empty.
CREATE FUNCTION korvo_fis.empresas_grupo(p_codigo_empresa numeric) RETURNS SETOF numeric
LANGUAGE sql STABLE AS $$
    SELECT g.codigo_empresa
      FROM korvo_fis.empresa e
      JOIN korvo_fis.empresa g ON btrim(g.cgc) = btrim(e.cgc)
                              AND btrim(g.inscricao_estadual) = btrim(e.inscricao_estadual)
     WHERE e.codigo_empresa = p_codigo_empresa
       AND NULLIF(btrim(e.cgc), '') IS NOT NULL
       AND NULLIF(btrim(e.inscricao_estadual), '') IS NOT NULL
$$;

-- A freight bill's own number; a branch link to an associated company (COLIGADA 1).
ALTER TABLE korvo_pec.frete_ctrc ADD COLUMN IF NOT EXISTS numero_ctrc numeric(9);
ALTER TABLE korvo_fis.filial ADD COLUMN IF NOT EXISTS coligada numeric(1) DEFAULT 0;

-- The GIA sub-item of an adjustment history as five digits: a whole number
-- as its digits, otherwise its two decimals joined on (2.18 gives "00218").
CREATE FUNCTION korvo_fis.gia_subitem(p_codigo numeric) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN p_codigo IS NULL THEN NULL
                WHEN p_codigo = trunc(p_codigo) THEN to_char(trunc(p_codigo), 'FM00000')
                ELSE to_char(CAST(replace(to_char(trunc(p_codigo, 2), 'FM990.00'), '.', '') AS numeric), 'FM00000')
           END
$$;
