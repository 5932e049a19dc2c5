-- Objects the EFD generation run and its window read besides the documents.
-- Each is created only when missing, since the record queries may bring it too.

-- Point-of-sale equipment: the note series it prints (ECF notes of another
-- series are reported by the run).
CREATE TABLE IF NOT EXISTS korvo_fin.pdv (
    sequencial_pdv bigint PRIMARY KEY,
    codigo_empresa numeric(5) REFERENCES korvo_fis.empresa,
    codigo_pdv varchar(20),
    serie_nota varchar(3)
);
ALTER TABLE korvo_fin.pdv ADD COLUMN IF NOT EXISTS serie_nota varchar(3);

-- Entry categories whose items go to record 0200 (their items without NCM are reported).
ALTER TABLE korvo_mat.categoria_nota_entrada ADD COLUMN IF NOT EXISTS efd_registro0200 numeric(1) DEFAULT 0;

-- Accounting accounts of a company, and the companies listed as its branches.
CREATE TABLE IF NOT EXISTS korvo_fis.conta_contabil (
    codigo_conta_contabil bigint PRIMARY KEY,
    codigo_empresa numeric(5) REFERENCES korvo_fis.empresa,
    conta varchar(60),
    classificacao varchar(60),
    descricao varchar(200),
    ativa numeric(1) DEFAULT 1
);
ALTER TABLE korvo_fis.conta_contabil
    ADD COLUMN IF NOT EXISTS codigo_empresa numeric(5) REFERENCES korvo_fis.empresa,
    ADD COLUMN IF NOT EXISTS conta varchar(60),
    ADD COLUMN IF NOT EXISTS ativa numeric(1) DEFAULT 1;
CREATE TABLE IF NOT EXISTS korvo_fis.filial (
    codigo_empresa numeric(5) REFERENCES korvo_fis.empresa,
    codigo_empresa_filial numeric(5) REFERENCES korvo_fis.empresa
);

-- Price tables of the sales schema.
CREATE TABLE IF NOT EXISTS korvo_ven.tabela_preco (
    sequencial_tabela_preco bigint PRIMARY KEY,
    numero_tabela numeric(10),
    descricao varchar(100),
    cancelado numeric(1) DEFAULT 0
);
ALTER TABLE korvo_ven.tabela_preco
    ADD COLUMN IF NOT EXISTS numero_tabela numeric(10),
    ADD COLUMN IF NOT EXISTS cancelado numeric(1) DEFAULT 0;
ALTER TABLE korvo_mat.material ADD COLUMN IF NOT EXISTS tipo_material char(1);
