-- ICMS/IPI assessment: the period row and the tables around it.

-- Company settings read by the assessment and the generators.
ALTER TABLE korvo_fis.empresa
    ADD COLUMN gera_bloco_1400 numeric(1) DEFAULT 0,
    ADD COLUMN gera_bloco_1010_efd_fiscal numeric(1) DEFAULT 0,
    ADD COLUMN perfil_efd char(1) DEFAULT 'A',
    ADD COLUMN data_vigencia_bloco_k timestamp(0),
    ADD COLUMN gera_registro_c197_pcat66 numeric(1) DEFAULT 0,
    ADD COLUMN gera_registro_d197_pcat66 numeric(1) DEFAULT 0,
    ADD COLUMN gerar_registro_c197 numeric(1) DEFAULT 0,
    ADD COLUMN gerar_registro_d197 numeric(1) DEFAULT 0,
    ADD COLUMN cons_dif_aliquota_c197 char(1) DEFAULT 'I',
    ADD COLUMN cons_dif_aliquota_d197 char(1) DEFAULT 'I',
    ADD COLUMN gera_ajuste_difal_e110 numeric(1) DEFAULT 0,
    ADD COLUMN gera_extra_apuracao_difal_e110 numeric(1) DEFAULT 0,
    ADD COLUMN gera_registro_e116_difal numeric(1) DEFAULT 0,
    ADD COLUMN versao_pref varchar(4),
    ADD COLUMN substituto_tributario numeric(1) DEFAULT 0;

-- Obligation codes of the payment (EFD table 5.4).
CREATE TABLE korvo_fis.tabela_obrigacao_icms (
    id_tabela_obrigacao_icms bigint PRIMARY KEY,
    codigo_obrigacao varchar(3) NOT NULL,
    descricao varchar(200) NOT NULL
);

-- Catalogue of ICMS adjustment histories; TIPO 'D' debit, 'C' credit,
-- 'E' deduction; ESTORNO 1 marks a reversal.
CREATE TABLE korvo_fis.historico_icms (
    id_historico_icms bigint PRIMARY KEY,
    descricao varchar(200) NOT NULL,
    codigo_subitem numeric(7,2),
    descricao_fundamentacao_legal varchar(500),
    tipo char(1) NOT NULL CHECK (tipo IN ('D', 'C', 'E')),
    estorno numeric(1) DEFAULT 0 NOT NULL,
    extra_apuracao numeric(1) DEFAULT 0,
    efd_gia numeric(1) DEFAULT 1,
    dief numeric(1) DEFAULT 0
);

CREATE TABLE korvo_fis.historico_ipi (
    id_historico_ipi bigint PRIMARY KEY,
    descricao varchar(200) NOT NULL,
    codigo_subitem numeric(7,2),
    descricao_fundamentacao_legal varchar(500),
    tipo char(1) NOT NULL CHECK (tipo IN ('D', 'C', 'E')),
    estorno numeric(1) DEFAULT 0 NOT NULL,
    extra_apuracao numeric(1) DEFAULT 0,
    efd_gia numeric(1) DEFAULT 1,
    dief numeric(1) DEFAULT 0
);

CREATE SEQUENCE korvo_fis.sq_apuracao_icms;
CREATE TABLE korvo_fis.apuracao_icms (
    id_apuracao_icms bigint PRIMARY KEY,
    codigo_empresa numeric(5) NOT NULL REFERENCES korvo_fis.empresa,
    tipo char(1) DEFAULT 'P' NOT NULL,
    data_inicial timestamp(0) NOT NULL,
    data_final timestamp(0) NOT NULL,
    ano numeric(4),
    mes numeric(2),
    uf char(2),
    tipo_escrituracao numeric(1) DEFAULT 0,
    numero_recibo_anterior varchar(60),
    valor_saida numeric(15,2) DEFAULT 0,
    valor_entrada numeric(15,2) DEFAULT 0,
    valor_saida_subst numeric(15,2) DEFAULT 0,
    valor_entrada_subst numeric(15,2) DEFAULT 0,
    estorno_credito numeric(15,2) DEFAULT 0,
    estorno_debito numeric(15,2) DEFAULT 0,
    saldo_credor_periodo_anterior numeric(15,2) DEFAULT 0,
    deducao numeric(15,2) DEFAULT 0,
    total_debito numeric(15,2) DEFAULT 0,
    total_credito numeric(15,2) DEFAULT 0,
    saldo_devedor numeric(15,2) DEFAULT 0,
    imposto_recolher numeric(15,2) DEFAULT 0,
    saldo_credor_transportar numeric(15,2) DEFAULT 0,
    id_tabela_obrigacao_icms bigint REFERENCES korvo_fis.tabela_obrigacao_icms,
    codigo_receita_efd varchar(20),
    data_vencimento_recolher timestamp(0),
    nome_contador varchar(100),
    cpf_contador varchar(14),
    crc_contador varchar(20),
    id_entidade_escritorio bigint,
    atividade_preponderante numeric(2) DEFAULT 0,
    efd_clas_estab_ind numeric(2),
    gera_bloco_1400 numeric(1) DEFAULT 0,
    gera_bloco_k numeric(1) DEFAULT 0,
    bloco_k_completo numeric(1) DEFAULT 0,
    tipo_doc_bloco_k numeric(1) DEFAULT 0,
    utiliza_data_averbacao_1100 numeric(1) DEFAULT 0,
    considera_nota_cancelada_1100 numeric(1) DEFAULT 0,
    gera_registro_c197 numeric(1) DEFAULT 1,
    saida_credito_registro_e110 numeric(1) DEFAULT 1,
    saida_registro_e111 numeric(1) DEFAULT 0,
    devolucao_saida_debito_e110 numeric(1) DEFAULT 1,
    devolucao_saida_credito_e110 numeric(1) DEFAULT 1,
    devolucao_saida_e111 numeric(1) DEFAULT 1,
    id_historico_icms bigint REFERENCES korvo_fis.historico_icms,
    codigo_conta_contabil varchar(60),
    usuario_apuracao varchar(60),
    data_apuracao timestamp(0),
    usuario_fechamento varchar(60),
    data_fechamento timestamp(0),
    usuario_geracao_efd varchar(60),
    data_geracao_efd timestamp(0),
    usuario_geracao_sintegra varchar(60),
    data_geracao_sintegra timestamp(0),
    usuario_geracao_gia varchar(60),
    data_geracao_gia timestamp(0),
    usuario_geracao_dma varchar(60),
    data_geracao_dma timestamp(0),
    usuario_geracao_dime varchar(60),
    data_geracao_dime timestamp(0),
    usuario_geracao_pgvat varchar(60),
    data_geracao_pgvat timestamp(0),
    usuario_geracao_dief varchar(60),
    data_geracao_dief timestamp(0),
    tipo_declaracao_dief varchar(2),
    tipo_tributacao_imposto_dief numeric(1),
    tipo_contribuinte_dief varchar(2),
    forma_tributacao_imposto_dief varchar(2),
    troca_municipio_dief numeric(1),
    nome_contador_dief varchar(100),
    cpf_contador_dief varchar(20),
    crc_contador_dief varchar(20),
    email_contador_dief varchar(100),
    telefone_contador_dief varchar(20),
    uf_contador_dief char(2),
    gera_dados_ano_anterior numeric(1) DEFAULT 0,
    arquivo_efd_fiscal bytea,
    arquivo_gia bytea,
    arquivo_sintegra bytea,
    arquivo_pgvat bytea,
    arquivo_dief bytea,
    arquivo_dma bytea,
    arquivo_dime bytea,
    CONSTRAINT apuracao_icms_periodo CHECK (data_final >= data_inicial)
);
CREATE INDEX apuracao_icms_empresa ON korvo_fis.apuracao_icms (codigo_empresa, data_inicial);

CREATE SEQUENCE korvo_fis.sq_relaciona_apuracao_icms;
CREATE TABLE korvo_fis.relacionamento_apuracao_icms (
    id_relacionamento_apuracao bigint PRIMARY KEY,
    id_apuracao_icms_principal bigint NOT NULL REFERENCES korvo_fis.apuracao_icms ON DELETE CASCADE,
    id_apuracao_icms_parcial bigint NOT NULL UNIQUE REFERENCES korvo_fis.apuracao_icms ON DELETE CASCADE
);
CREATE INDEX relacionamento_apuracao_principal ON korvo_fis.relacionamento_apuracao_icms (id_apuracao_icms_principal);

-- ICMS adjustment entries. ORIGEM: 'M' typed (null reads 'M'), 'F' FEEF,
-- 'U' Fundersul, 'I' written by the server assessment. GERADO_POR names the
-- server routine that wrote an entry, so that a new run replaces only its own.
CREATE SEQUENCE korvo_fis.sq_apuracao_icms_item;
CREATE TABLE korvo_fis.apuracao_icms_item (
    id_apuracao_icms_item bigint PRIMARY KEY,
    id_apuracao_icms bigint NOT NULL REFERENCES korvo_fis.apuracao_icms ON DELETE CASCADE,
    id_historico_icms bigint NOT NULL REFERENCES korvo_fis.historico_icms,
    valor numeric(15,2) DEFAULT 0 NOT NULL,
    observacao varchar(4000),
    codigo_ajuste varchar(10),
    origem char(1),
    id_apuracao_icms_item_parcial bigint REFERENCES korvo_fis.apuracao_icms_item ON DELETE CASCADE,
    data_vencimento timestamp(0),
    tipo_ajuste varchar(2),
    automatico numeric(1) DEFAULT 0,
    gerado_por varchar(30)
);
CREATE INDEX apuracao_icms_item_apuracao ON korvo_fis.apuracao_icms_item (id_apuracao_icms);

-- IPI assessment of a period: same id as the period row.
CREATE TABLE korvo_fis.apuracao_ipi (
    id_apuracao_ipi bigint PRIMARY KEY REFERENCES korvo_fis.apuracao_icms (id_apuracao_icms) ON DELETE CASCADE,
    codigo_empresa numeric(5) NOT NULL REFERENCES korvo_fis.empresa,
    estorno_credito numeric(15,2) DEFAULT 0,
    estorno_debito numeric(15,2) DEFAULT 0,
    saldo_credor_periodo_anterior numeric(15,2) DEFAULT 0,
    deducao numeric(15,2) DEFAULT 0,
    imposto_recolher numeric(15,2) DEFAULT 0,
    saldo_credor_transportar numeric(15,2) DEFAULT 0,
    valor_saida numeric(15,2) DEFAULT 0,
    valor_entrada numeric(15,2) DEFAULT 0,
    saldo_devedor numeric(15,2) DEFAULT 0,
    total_debito numeric(15,2) DEFAULT 0,
    total_credito numeric(15,2) DEFAULT 0,
    ano numeric(4),
    mes numeric(2),
    data_inicial timestamp(0),
    data_final timestamp(0),
    tipo_escrituracao numeric(1),
    atividade_preponderante numeric(2),
    nome_contador varchar(100),
    cpf_contador varchar(14),
    crc_contador varchar(20),
    id_entidade_escritorio bigint,
    usuario_apuracao varchar(60),
    data_apuracao timestamp(0),
    usuario_fechamento varchar(60),
    data_fechamento timestamp(0)
);

CREATE SEQUENCE korvo_fis.sq_apuracao_ipi_item;
CREATE TABLE korvo_fis.apuracao_ipi_item (
    id_apuracao_ipi_item bigint PRIMARY KEY,
    id_apuracao_ipi bigint NOT NULL REFERENCES korvo_fis.apuracao_ipi ON DELETE CASCADE,
    id_historico_ipi bigint NOT NULL REFERENCES korvo_fis.historico_ipi,
    valor numeric(15,2) DEFAULT 0 NOT NULL,
    observacao varchar(4000),
    codigo_ajuste varchar(10)
);
CREATE INDEX apuracao_ipi_item_apuracao ON korvo_fis.apuracao_ipi_item (id_apuracao_ipi);

-- ICMS-ST assessment, one row per UF of a period.
CREATE SEQUENCE korvo_fis.sq_apuracao_icms_st;
CREATE TABLE korvo_fis.apuracao_icms_st (
    id_apuracao_icms_st bigint PRIMARY KEY DEFAULT nextval('korvo_fis.sq_apuracao_icms_st'),
    id_apuracao_icms bigint NOT NULL REFERENCES korvo_fis.apuracao_icms ON DELETE CASCADE,
    uf char(2) NOT NULL,
    valor_saida numeric(15,2) DEFAULT 0,
    valor_entrada numeric(15,2) DEFAULT 0,
    saldo_credor_periodo_anterior numeric(15,2) DEFAULT 0,
    valor_devolucao_icms_st numeric(15,2) DEFAULT 0,
    valor_icms_extra_apuracao_st numeric(15,2) DEFAULT 0,
    codigo_receita_efd varchar(20),
    id_tabela_obrigacao_icms bigint REFERENCES korvo_fis.tabela_obrigacao_icms,
    data_vencimento_recolher timestamp(0),
    total_debito numeric(15,2) DEFAULT 0,
    outro_debito numeric(15,2) DEFAULT 0,
    total_credito numeric(15,2) DEFAULT 0,
    outro_credito numeric(15,2) DEFAULT 0,
    estorno_credito numeric(15,2) DEFAULT 0,
    estorno_debito numeric(15,2) DEFAULT 0,
    saldo_devedor numeric(15,2) DEFAULT 0,
    imposto_recolher numeric(15,2) DEFAULT 0,
    saldo_credor_transportar numeric(15,2) DEFAULT 0,
    deducao numeric(15,2) DEFAULT 0,
    CONSTRAINT apuracao_icms_st_uf UNIQUE (id_apuracao_icms, uf)
);

CREATE SEQUENCE korvo_fis.sq_apuracao_icms_st_item;
CREATE TABLE korvo_fis.apuracao_icms_st_item (
    id_apuracao_icms_st_item bigint PRIMARY KEY,
    id_apuracao_icms_st bigint NOT NULL REFERENCES korvo_fis.apuracao_icms_st ON DELETE CASCADE,
    id_historico_icms bigint NOT NULL REFERENCES korvo_fis.historico_icms,
    valor numeric(15,2) DEFAULT 0 NOT NULL,
    observacao varchar(4000),
    codigo_ajuste varchar(10)
);
CREATE INDEX apuracao_icms_st_item_st ON korvo_fis.apuracao_icms_st_item (id_apuracao_icms_st);

-- DIFAL (ORIGEM 'D') and FCP (ORIGEM 'F') assessments, one row per UF and
-- origin. IMPOSTO_RECOLHER holds the tax to pay after the deductions, or the
-- credit balance as a negative amount.
CREATE SEQUENCE korvo_fis.sq_apuracao_difal;
CREATE TABLE korvo_fis.apuracao_difal (
    id_apuracao_difal bigint PRIMARY KEY DEFAULT nextval('korvo_fis.sq_apuracao_difal'),
    id_apuracao_icms bigint NOT NULL REFERENCES korvo_fis.apuracao_icms ON DELETE CASCADE,
    uf char(2) NOT NULL,
    origem char(1) NOT NULL CHECK (origem IN ('D', 'F')),
    valor_saida_difal numeric(15,2) DEFAULT 0,
    valor_entrada_difal numeric(15,2) DEFAULT 0,
    valor_saida_fcp numeric(15,2) DEFAULT 0,
    valor_entrada_fcp numeric(15,2) DEFAULT 0,
    saldo_credor_periodo_anterior numeric(15,2) DEFAULT 0,
    valor_devolucao_difal numeric(15,2) DEFAULT 0,
    saldo_devedor numeric(15,2) DEFAULT 0,
    imposto_recolher numeric(15,2) DEFAULT 0,
    deducao numeric(15,2) DEFAULT 0,
    codigo_receita_efd varchar(20),
    id_tabela_obrigacao_icms bigint REFERENCES korvo_fis.tabela_obrigacao_icms,
    data_vencimento_recolher timestamp(0),
    total_debito numeric(15,2) DEFAULT 0,
    outro_debito numeric(15,2) DEFAULT 0,
    total_credito numeric(15,2) DEFAULT 0,
    outro_credito numeric(15,2) DEFAULT 0,
    estorno_credito numeric(15,2) DEFAULT 0,
    estorno_debito numeric(15,2) DEFAULT 0,
    saldo_credor_transportar numeric(15,2) DEFAULT 0,
    CONSTRAINT apuracao_difal_uf UNIQUE (id_apuracao_icms, uf, origem)
);

CREATE SEQUENCE korvo_fis.sq_apuracao_difal_item;
CREATE TABLE korvo_fis.apuracao_difal_item (
    id_apuracao_difal_item bigint PRIMARY KEY,
    id_apuracao_difal bigint NOT NULL REFERENCES korvo_fis.apuracao_difal ON DELETE CASCADE,
    id_historico_icms bigint NOT NULL REFERENCES korvo_fis.historico_icms,
    valor numeric(15,2) DEFAULT 0 NOT NULL,
    observacao varchar(4000),
    codigo_ajuste varchar(10)
);
CREATE INDEX apuracao_difal_item_difal ON korvo_fis.apuracao_difal_item (id_apuracao_difal);

-- Book parameters per company.
CREATE SEQUENCE korvo_fis.sq_parametro_livros;
CREATE TABLE korvo_fis.parametro_livros (
    id_parametro_livro bigint PRIMARY KEY DEFAULT nextval('korvo_fis.sq_parametro_livros'),
    codigo_empresa numeric(5) NOT NULL UNIQUE REFERENCES korvo_fis.empresa,
    id_tabela_obrigacao_difal bigint REFERENCES korvo_fis.tabela_obrigacao_icms,
    codigo_receita_difal varchar(20),
    id_tabela_obrigacao_fundersul bigint REFERENCES korvo_fis.tabela_obrigacao_icms,
    codigo_receita_fundersul varchar(20),
    id_tabela_obrigacao_feef bigint REFERENCES korvo_fis.tabela_obrigacao_icms,
    codigo_receita_feef varchar(20),
    -- The account of the inventory's lines where the layout requires one and the run names none.
    conta_inventario varchar(60)
);

-- The company's inventory account, "246" where it has set none.
CREATE FUNCTION korvo_fis.conta_inventario(p_codigo_empresa numeric) RETURNS varchar
LANGUAGE sql STABLE AS $$
    SELECT COALESCE((SELECT NULLIF(btrim(p.conta_inventario), '') FROM korvo_fis.parametro_livros p
                      WHERE p.codigo_empresa = p_codigo_empresa), '246')
$$;

-- Industrial establishment classifications of the EFD (table 4.5.5).
CREATE TABLE korvo_fis.efd_clas_estabelecimento (
    codigo numeric(2) PRIMARY KEY,
    descricao varchar(200) NOT NULL
);
CREATE VIEW korvo_fis.v_efd_clas_estabelecimento AS
SELECT codigo AS efd_clas_estab_ind, codigo AS "Código Classificação", descricao AS "Descrição Classificação"
  FROM korvo_fis.efd_clas_estabelecimento;

INSERT INTO korvo_fis.efd_clas_estabelecimento (codigo, descricao) VALUES
    (0, 'Industrial - Transformação'),
    (1, 'Industrial - Beneficiamento'),
    (2, 'Industrial - Montagem'),
    (3, 'Industrial - Acondicionamento ou Reacondicionamento'),
    (4, 'Industrial - Renovação ou Recondicionamento'),
    (5, 'Equiparado a industrial - por opção'),
    (6, 'Equiparado a industrial - Importação Direta'),
    (7, 'Equiparado a industrial - por lei específica'),
    (8, 'Equiparado a industrial - não enquadrado nos códigos 05, 06 ou 07'),
    (9, 'Outros');

-- Layout codes of the declarations, by the first day they apply to.
CREATE TABLE korvo_fis.versao_leiaute (
    declaracao varchar(10) NOT NULL,
    data_inicio date NOT NULL,
    versao varchar(20) NOT NULL,
    PRIMARY KEY (declaracao, data_inicio)
);

INSERT INTO korvo_fis.versao_leiaute (declaracao, data_inicio, versao) VALUES
    ('EFD', '2009-01-01', '002'),
    ('EFD', '2010-01-01', '003'),
    ('EFD', '2011-01-01', '004'),
    ('EFD', '2012-01-01', '005'),
    ('EFD', '2012-07-01', '006'),
    ('EFD', '2013-01-01', '007'),
    ('EFD', '2014-01-01', '008'),
    ('EFD', '2015-01-01', '009'),
    ('EFD', '2016-01-01', '010'),
    ('EFD', '2017-01-01', '011'),
    ('EFD', '2018-01-01', '012'),
    ('EFD', '2019-01-01', '013'),
    ('EFD', '2020-01-01', '014'),
    ('EFD', '2021-01-01', '015'),
    ('EFD', '2022-01-01', '016'),
    ('EFD', '2023-01-01', '017'),
    ('EFD', '2024-01-01', '018'),
    ('EFD', '2025-01-01', '019'),
    ('PGVAT', '2009-01-01', '01'),
    ('DIEF', '2009-01-01', '01.00.00');

-- Whether the end date of a period may be typed (1) or always follows the start month (0).
ALTER TABLE korvo.config_korvo ADD COLUMN permite_alt_periodo_apuracao numeric(1) DEFAULT 0;

-- A principal period takes its partial sub-periods with it; the links, entries
-- and assessments of each go through the foreign keys.
CREATE FUNCTION korvo_fis.apuracao_icms_exclui_parciais() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM korvo_fis.apuracao_icms a
     WHERE a.id_apuracao_icms IN (SELECT r.id_apuracao_icms_parcial
                                    FROM korvo_fis.relacionamento_apuracao_icms r
                                   WHERE r.id_apuracao_icms_principal = OLD.id_apuracao_icms);
    RETURN OLD;
END
$$;

CREATE TRIGGER apuracao_icms_exclui_parciais BEFORE DELETE ON korvo_fis.apuracao_icms
    FOR EACH ROW EXECUTE FUNCTION korvo_fis.apuracao_icms_exclui_parciais();
