CREATE TABLE korvo_fis.empresa (
    codigo_empresa numeric(5) PRIMARY KEY,
    razao_social varchar(100) NOT NULL,
    nome_fantasia varchar(100),
    cgc varchar(18),
    tipo_pessoa char(1) DEFAULT 'J' NOT NULL,
    inscricao_estadual varchar(20),
    inscricao_municipal varchar(20),
    uf char(2),
    codigo_municipio numeric(7),
    endereco varchar(100),
    numero varchar(10),
    complemento varchar(60),
    bairro varchar(60),
    cep varchar(9),
    fone varchar(20),
    email varchar(100),
    logotipo bytea
);
