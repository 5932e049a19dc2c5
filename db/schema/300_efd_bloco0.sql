-- What the tables of the EFD file's opening block read: postal codes and
-- cities, units, operation natures, item classifications, description
-- history, the ICMS-ST substitute registrations, CIAP assets with their
-- accounts and cost objects, and the two participant staging tables.

CREATE TABLE korvo_fin.cidade (
    id_cidade bigint PRIMARY KEY,
    nome varchar(100) NOT NULL,
    uf char(2) REFERENCES korvo_mat.estado,
    codigo_municipio_ibge numeric(7)
);

-- Postal codes as eight digits.
CREATE TABLE korvo_fin.cep (
    cep varchar(9) PRIMARY KEY,
    id_cidade bigint NOT NULL REFERENCES korvo_fin.cidade,
    logradouro varchar(100),
    bairro varchar(60)
);

CREATE TABLE korvo_fin.cliente (
    codigo_cliente numeric(10) PRIMARY KEY,
    id_entidade bigint NOT NULL UNIQUE REFERENCES korvo_ven.entidade,
    situacao char(1) DEFAULT 'A'
);

ALTER TABLE korvo_fis.empresa ADD COLUMN IF NOT EXISTS fax varchar(20);
ALTER TABLE korvo_ven.entidade
    ADD COLUMN IF NOT EXISTS fone varchar(20),
    ADD COLUMN IF NOT EXISTS fax varchar(20),
    ADD COLUMN IF NOT EXISTS e_mail varchar(100);

ALTER TABLE korvo.config_korvo ADD COLUMN IF NOT EXISTS inicio_vigencia_codigo_cest timestamp(0);

-- Entry categories of electricity bills (their adjustments go to C197).
ALTER TABLE korvo_mat.categoria_nota_entrada ADD COLUMN IF NOT EXISTS nota_energia_eletrica numeric(1) DEFAULT 0;

-- Units and the conversions of a material's other units to its own.
CREATE TABLE korvo_mat.unidade_medida (
    codigo_unidade_medida varchar(6) PRIMARY KEY,
    descricao varchar(60) NOT NULL
);

CREATE TABLE korvo_mat.conversao_unidade (
    codigo_material numeric(10) NOT NULL REFERENCES korvo_mat.material,
    codigo_unidade_medida varchar(6) NOT NULL REFERENCES korvo_mat.unidade_medida,
    fator_conversao numeric(15,6) NOT NULL,
    PRIMARY KEY (codigo_material, codigo_unidade_medida)
);

-- Operation natures by CFOP.
CREATE TABLE korvo_mat.natureza_operacao (
    codigo_natureza_operacao numeric(4) PRIMARY KEY,
    nome varchar(200) NOT NULL
);

CREATE TABLE korvo_fis.tipo_item_efd (
    codigo_tipo_efd varchar(2) PRIMARY KEY,
    descricao varchar(100) NOT NULL
);

CREATE TABLE korvo_fis.classificacao_fiscal (
    id_classificacao_fiscal bigint PRIMARY KEY,
    ncm varchar(10) NOT NULL,
    descricao varchar(200)
);

CREATE TABLE korvo_fis.genero_item (
    id_genero_item bigint PRIMARY KEY,
    codigo varchar(2) NOT NULL,
    descricao varchar(200)
);

ALTER TABLE korvo_mat.material
    ADD COLUMN IF NOT EXISTS aliquota_icms_interno numeric(7,4),
    ADD COLUMN IF NOT EXISTS codigo_ex_ipi varchar(3),
    ADD COLUMN IF NOT EXISTS codigo_lst varchar(5),
    ADD COLUMN IF NOT EXISTS id_classificacao_fiscal bigint REFERENCES korvo_fis.classificacao_fiscal,
    ADD COLUMN IF NOT EXISTS id_genero_item bigint REFERENCES korvo_fis.genero_item,
    ADD COLUMN IF NOT EXISTS padrao_codigo_barra varchar(2),
    ADD COLUMN IF NOT EXISTS data_criacao timestamp(0);

ALTER TABLE korvo_ven.produto
    ADD COLUMN IF NOT EXISTS codigo_barra varchar(60),
    ADD COLUMN IF NOT EXISTS id_classificacao_fiscal bigint REFERENCES korvo_fis.classificacao_fiscal,
    ADD COLUMN IF NOT EXISTS data_criacao timestamp(0);

-- Changes of logged columns: table and column name, the row's key, the old
-- and the new value.
CREATE SEQUENCE korvo.sq_parametro_log;
CREATE TABLE korvo.parametro_log (
    id_parametro_log bigint PRIMARY KEY DEFAULT nextval('korvo.sq_parametro_log'),
    nome_tabela varchar(60) NOT NULL,
    nome_campo varchar(60) NOT NULL,
    chave varchar(200) NOT NULL,
    valor_anterior varchar(4000),
    valor_novo varchar(4000),
    data timestamp(0) NOT NULL
);
CREATE INDEX parametro_log_chave ON korvo.parametro_log (nome_tabela, chave, data);
-- The changes of a month, of the logged columns 0205 reads.
CREATE INDEX parametro_log_campo_data ON korvo.parametro_log (nome_tabela, nome_campo, data);

-- The company's ICMS-ST registrations in other states.
CREATE TABLE korvo_fis.substituto_tributario (
    codigo_empresa numeric(5) NOT NULL REFERENCES korvo_fis.empresa,
    uf char(2) NOT NULL REFERENCES korvo_mat.estado,
    inscricao_estadual varchar(20) NOT NULL,
    PRIMARY KEY (codigo_empresa, uf)
);

-- Accounts, cost objects and the CIAP assets with their monthly ledger.
CREATE TABLE korvo_fis.conta_contabil (
    codigo_conta_contabil bigint PRIMARY KEY,
    classificacao varchar(60) NOT NULL UNIQUE,
    descricao varchar(200) NOT NULL,
    grupo_contas varchar(2),
    data_criacao timestamp(0)
);

CREATE TABLE korvo_ger.objeto_custo (
    codigo_objeto_custo varchar(60) PRIMARY KEY,
    descricao varchar(200) NOT NULL,
    ativo numeric(1) DEFAULT 1,
    data_criacao timestamp(0)
);

CREATE TABLE korvo_fis.categoria (
    id_categoria bigint PRIMARY KEY,
    descricao varchar(100) NOT NULL,
    codigo_conta_aquisicao bigint REFERENCES korvo_fis.conta_contabil
);

CREATE TABLE korvo_fis.bem (
    id_bem bigint PRIMARY KEY,
    codigo_empresa numeric(5) NOT NULL REFERENCES korvo_fis.empresa,
    codigo_bem varchar(60) NOT NULL,
    descricao varchar(200) NOT NULL,
    id_categoria bigint REFERENCES korvo_fis.categoria,
    codigo_objeto_custo varchar(60) REFERENCES korvo_ger.objeto_custo,
    observacao_local varchar(500),
    vida_util numeric(5,2),
    data_aquisicao timestamp(0),
    data_baixa timestamp(0),
    sequencial_item_entrada bigint REFERENCES korvo_mat.item_entrada
);

-- A component (id_agregado) aggregated to a principal asset (id_bem).
CREATE TABLE korvo_fis.bem_agregado (
    id_bem bigint NOT NULL REFERENCES korvo_fis.bem,
    id_agregado bigint NOT NULL REFERENCES korvo_fis.bem,
    PRIMARY KEY (id_bem, id_agregado)
);

CREATE SEQUENCE korvo_fis.sq_conta_corrente_ciap;
CREATE TABLE korvo_fis.conta_corrente_ciap (
    id_conta_corrente_ciap bigint PRIMARY KEY DEFAULT nextval('korvo_fis.sq_conta_corrente_ciap'),
    id_bem bigint NOT NULL REFERENCES korvo_fis.bem,
    data_referencia timestamp(0) NOT NULL,
    numero_parcela numeric(3),
    valor_icms numeric(15,2) DEFAULT 0,
    valor_parcela numeric(15,2) DEFAULT 0
);
CREATE INDEX conta_corrente_ciap_bem ON korvo_fis.conta_corrente_ciap (id_bem, data_referencia);

CREATE SCHEMA IF NOT EXISTS pkg_conta_contabil;

-- 1 when another account's classification lies under this one's.
CREATE FUNCTION pkg_conta_contabil.possui_filhos(p_codigo_conta_contabil numeric) RETURNS numeric
LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN EXISTS (SELECT 1 FROM korvo_fis.conta_contabil f, korvo_fis.conta_contabil c
                              WHERE c.codigo_conta_contabil = p_codigo_conta_contabil
                                AND f.classificacao LIKE c.classificacao || '.%') THEN 1 ELSE 0 END
$$;

-- The level of a classification: its number of dot-separated parts.
CREATE FUNCTION pkg_conta_contabil.nivel(p_classificacao text) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN p_classificacao IS NULL OR p_classificacao = '' THEN 0
                ELSE length(p_classificacao) - length(replace(p_classificacao, '.', '')) + 1 END
$$;

-- The registrations chosen for the file's ICMS-ST states and participants,
-- kept apart per database session.
CREATE TABLE korvo_nfe.temp_inscricao_estadual_0015_dados (
    sessao bigint NOT NULL DEFAULT korvo.sessao_atual() REFERENCES korvo.sessao_ativa ON DELETE CASCADE,
    uf_dest char(2),
    inscricao_estadual_dest varchar(20)
);
CREATE INDEX temp_inscricao_0015_sessao ON korvo_nfe.temp_inscricao_estadual_0015_dados (sessao);
CREATE VIEW korvo_nfe.temp_inscricao_estadual_0015 AS
SELECT uf_dest, inscricao_estadual_dest
  FROM korvo_nfe.temp_inscricao_estadual_0015_dados WHERE sessao = korvo.sessao_atual();

CREATE TABLE korvo_nfe.temp_inscricao_estadual_0150_dados (
    sessao bigint NOT NULL DEFAULT korvo.sessao_atual() REFERENCES korvo.sessao_ativa ON DELETE CASCADE,
    inscricao_estadual_dest varchar(20),
    id_entidade_dest varchar(60),
    tipo_dest varchar(2),
    nome_dest varchar(100),
    codigo_pais_dest varchar(5),
    cnpj_dest varchar(14),
    cpf_dest varchar(11),
    codigo_municipio_dest varchar(7),
    suframa_dest varchar(9),
    logradouro_dest varchar(100),
    numero_dest varchar(10),
    bairro_dest varchar(60),
    codigo_cliente varchar(20),
    uf_dest varchar(2),
    cep varchar(9),
    fone varchar(20)
);
CREATE INDEX temp_inscricao_0150_sessao ON korvo_nfe.temp_inscricao_estadual_0150_dados (sessao);
CREATE VIEW korvo_nfe.temp_inscricao_estadual_0150 AS
SELECT inscricao_estadual_dest, id_entidade_dest, tipo_dest, nome_dest, codigo_pais_dest, cnpj_dest, cpf_dest,
       codigo_municipio_dest, suframa_dest, logradouro_dest, numero_dest, bairro_dest, codigo_cliente,
       uf_dest, cep, fone
  FROM korvo_nfe.temp_inscricao_estadual_0150_dados WHERE sessao = korvo.sessao_atual();
