-- The stored inventory of the EFD generators: one row per item of a
-- company's inventory for one period and base date. Block H reads it when
-- the generator window's edit option is on. Created only when missing: block
-- H's objects, applied before this file, may bring it.
CREATE SEQUENCE IF NOT EXISTS korvo_fis.sq_inventario_efd;
CREATE TABLE IF NOT EXISTS korvo_fis.inventario_efd (
    id_inventario_efd bigint PRIMARY KEY,
    empresa varchar(10) NOT NULL,
    data_inicial timestamp(0) NOT NULL,
    data_final timestamp(0) NOT NULL,
    data_base timestamp(0) NOT NULL,
    cod_item varchar(60),
    descricao varchar(200),
    unid varchar(6),
    qtd numeric(18,3),
    vl_unit numeric(18,6),
    vl_item numeric(18,2),
    ind_prop numeric(1),
    cod_part varchar(20),
    codigo_almoxarifado varchar(20)
);
CREATE INDEX IF NOT EXISTS inventario_efd_periodo
    ON korvo_fis.inventario_efd (empresa, data_inicial, data_final, data_base);
