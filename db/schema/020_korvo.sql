-- Connection parameters that the host leaves for the module (name "*BDE*...").
CREATE TABLE korvo.korvo_session_dados (
    sessao bigint NOT NULL DEFAULT korvo.sessao_atual() REFERENCES korvo.sessao_ativa ON DELETE CASCADE,
    name varchar(200) NOT NULL,
    c_value varchar(4000),
    n_value numeric
);
CREATE INDEX korvo_session_dados_sessao ON korvo.korvo_session_dados (sessao);

CREATE VIEW korvo.korvo_session AS
SELECT name, c_value, n_value FROM korvo.korvo_session_dados WHERE sessao = korvo.sessao_atual();

-- Scratch keys for IN clauses and record counts; each database session sees
-- and deletes only its own rows.
CREATE TABLE korvo.clausula_in_dados (
    sessao bigint NOT NULL DEFAULT korvo.sessao_atual() REFERENCES korvo.sessao_ativa ON DELETE CASCADE,
    chave integer NOT NULL,
    caracter varchar(4000),
    numero numeric,
    data timestamp(0)
);
CREATE INDEX clausula_in_dados_chave ON korvo.clausula_in_dados (sessao, chave);

CREATE VIEW korvo.clausula_in AS
SELECT chave, caracter, numero, data FROM korvo.clausula_in_dados WHERE sessao = korvo.sessao_atual();

-- One-row configuration table; one column per setting.
CREATE TABLE korvo.config_korvo (
    ativa_log_auditoria numeric(1) DEFAULT 1,
    validar_inscricao_estadual numeric(1) DEFAULT 0,
    ativa_v2_efd_icms_ipi numeric(1) DEFAULT 0
);

CREATE SEQUENCE korvo.seq_log_korvo;
CREATE TABLE korvo.log_korvo (
    id_log_korvo bigint PRIMARY KEY DEFAULT nextval('korvo.seq_log_korvo'),
    usuario varchar(60) NOT NULL,
    data timestamp(0) NOT NULL,
    form varchar(200),
    action varchar(200),
    observacao varchar(4000)
);

-- Server messages for the user, by constraint name or by a text the error holds.
CREATE TABLE korvo.erro_mensagem (
    chave varchar(200) PRIMARY KEY,
    mensagem varchar(4000) NOT NULL
);

-- Companies a user may work with; a user without rows may work with all.
CREATE TABLE korvo.usuario_empresa (
    usuario varchar(60) NOT NULL,
    codigo_empresa numeric(5) NOT NULL,
    PRIMARY KEY (usuario, codigo_empresa)
);

-- Rights of a user in the windows; a user without a row has every right.
CREATE TABLE korvo.usuario_permissao (
    usuario varchar(60) PRIMARY KEY,
    no_insert numeric(1),
    no_update numeric(1),
    no_delete numeric(1)
);
